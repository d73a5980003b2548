// The host's message texts.  The driver uses each as the format of an error
// block's message with its own bounded formatter: the first %s takes the
// site's argument, or nothing where the site passes none.  Only 10 and 15
// name an argument; every other text holds no conversion at all, so that no
// site can read an argument it did not pass.
#include "kx_host.h"

namespace {

struct HostMessage {
    int number;
    const char *text;
};

// Message 15 is also used without an argument ("08001", connection
// information refused): "Invalid argument value " still reads as a sentence.
constexpr HostMessage kMessages[] = {
    {CLI_MSG_DEFAULT_CONN_IN_USE, "Default connection already in use"},
    {CLI_MSG_NO_MEMORY, "Out of memory allocating the %s"},
    {CLI_MSG_UNSUPPORTED_TYPE, "Column data type not supported"},
    {CLI_MSG_INVALID_VALUE, "Invalid argument value %s"},
    {CLI_MSG_INVALID_TRANSACTION, "Invalid transaction operation"},
    {CLI_MSG_TOO_MANY_ITEMS, "Too many parameters or select-list items"},
    {CLI_MSG_CANCEL_UNSUPPORTED, "Cancel is not supported"},
    {CLI_MSG_PARAMETER_WITHOUT_DATA, "No data supplied for parameter"},
    {CLI_MSG_TEXT_NOT_CONVERTIBLE, "Statement text cannot be converted"},
};

constexpr const char *kGenericMessage = "General error in the CLI layer";

}  // namespace

extern "C" KXHOST_API const char *CLIErrorMsg(int n) {
    for (const HostMessage &message : kMessages) {
        if (message.number == n) return message.text;
    }
    return kGenericMessage;
}
