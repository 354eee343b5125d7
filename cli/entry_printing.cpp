/*
 * Prints one fixed-layout line per recording entry, turning each side's path and damage verdict
 * into a word through State, and showing the sizes the headers announce.
 */
#include "entry_printing.h"

namespace kv::cli {

namespace {

// An empty path gives "-" whatever the verdict says; otherwise 0 reads ok, 1 damaged, and any
// other value, negative ones included, unreadable.
const char* State(const QString& path, std::int32_t verdict) {
    if (path.isEmpty()) {
        return "-";
    }
    switch (verdict) {
    case 0:
        return "ok";
    case 1:
        return "damaged";
    default:
        return "unreadable";
    }
}

} // namespace

void PrintEntries(const RecordingList& entries, QTextStream& out) {
    for (const RecordingEntry& e : entries) {
        // "%5d" right-aligns the sequence in five columns, so larger numbers widen the line
        // instead of being cut.
        out << QString::asprintf("%5d  ", e.sequence) << e.rowName() << "  front "
            << State(e.frontPath, e.frontDamaged) << "  rear " << State(e.rearPath, e.rearDamaged)
            << "  expected size " << e.frontExpectedLength << " / " << e.rearExpectedLength
            << " bytes\n";
    }
}

} // namespace kv::cli
