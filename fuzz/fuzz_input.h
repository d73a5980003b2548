// Shared by the fuzz targets: the fuzzer's bytes as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kxfuzz {

inline std::string_view text(const uint8_t *data, size_t size) {
    return {reinterpret_cast<const char *>(data), size};
}

// Inputs of two parts (a model and a text): the first line, and the rest.
inline std::pair<std::string_view, std::string_view> first_line_and_rest(std::string_view input) {
    const size_t end = input.find('\n');
    if (end == std::string_view::npos) return {input, {}};
    return {input.substr(0, end), input.substr(end + 1)};
}

}  // namespace kxfuzz
