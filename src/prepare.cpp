// ORAPrepare: convert the text, make the descriptors and parameter entries,
// and prepare the statement under the identity of its context and slot.
#include <cstring>

#include "entry_arrays.h"
#include "kx_sqlora.h"
#include "statement_support.h"

namespace {

using StatementText = kx::Varchar<CLI_SQLTEXT_SIZE>;  // 4000 characters and the NUL

// A descriptor the record already holds is kept: nothing is ever lost.
bool ensure_descriptor(SQLDA *&descriptor) {
    if (!descriptor)
        descriptor = sqlald(kx::kDescriptorItems, kx::kDescriptorNameLength, kx::kDescriptorIndicatorNameLength);
    return descriptor != nullptr;
}

}  // namespace

extern "C" int32_t ORAPrepare(CLIStatement *stmt) {
    if (!stmt->conn) return kx::refuse_statement(*stmt);
    stmt->bindready = 0;
    stmt->fetchstate = 0;
    // A name that cannot be passed is refused before anything is allocated:
    // the release of this record would refuse the same name.
    kx::Route route = kx::route_for(*stmt->conn);
    const bool served = kx::serves(route, stmt->stmtno);
    if (served && kx::name_refused(route)) return kx::refuse_name(*stmt);
    if (!ensure_descriptor(stmt->seldesc) || !ensure_descriptor(stmt->binddesc))
        return kx::ORASetDriverError(&stmt->errinfo, kx::kNoMemory, "Descriptor area");

    // The converter writes straight into the host variable of the PREPARE.
    StatementText text;
    const int markers = conv_host_val(stmt->sqltext, text.arr);
    stmt->parmcnt = markers;
    if (markers < 0) return kx::ORASetDriverError(&stmt->errinfo, kx::kTextNotConvertible);
    text.len = static_cast<uint16_t>(strnlen(text.arr, StatementText::kLongest));
    if (markers > kx::kDescriptorItems) return kx::ORASetDriverError(&stmt->errinfo, kx::kTooManyItems);
    if (!kx::grow_parameters(*stmt, markers))
        return kx::ORASetDriverError(&stmt->errinfo, kx::kNoMemory, "Parameter area");

    if (!served) return CLI_SUCCESS;
    struct sqlca status = kx::fresh_status();
    kx::prepare(route, stmt->stmtno, text.hostvar(), status);
    if (status.sqlcode < 0) return kx::ORASetDBError(&stmt->errinfo, status);
    return CLI_SUCCESS;
}
