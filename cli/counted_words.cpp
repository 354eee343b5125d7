/*
 * Formats a count with its noun: the singular only for exactly 1, otherwise the given plural or
 * the singular plus "s", so 0 and -1 both take the plural.
 */
#include "counted_words.h"

namespace kv::cli {

QString Counted(std::int64_t count, const char* singular, const char* plural) {
    const QString noun = count == 1 ? QString::fromLatin1(singular)
                         : plural   ? QString::fromLatin1(plural)
                                    : QString::fromLatin1(singular) + u's';
    return QString::number(count) + u' ' + noun;
}

} // namespace kv::cli
