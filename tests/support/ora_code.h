// Oracle's way of writing an error number: "ORA-00942" for -942 (or 942).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kxtest {

inline std::string ora(int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "ORA-%05d", code < 0 ? -code : code);
    return text;
}

}  // namespace kxtest
