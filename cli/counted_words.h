#pragma once

#include <QString>

#include <cstdint>

namespace kv::cli {

// A count with its noun: "1 recording", "0 recordings", "2 recordings". The
// plural is the singular with an "s" unless given ("1 entry", "3 entries").
QString Counted(std::int64_t count, const char* singular, const char* plural = nullptr);

} // namespace kv::cli
