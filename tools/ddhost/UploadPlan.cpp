/*
 * Renders an upload plan for --dry-run as text or as one JSON document. Both forms walk the same
 * reads: the text form builds one line per read with line(), the JSON form one object per read
 * with writeReads(), and both convert line times through milliseconds(). The text form lists the
 * identity reads, marked as sent, before the planned reads. The JSON form writes the loop settings
 * and the plan's total time, then the identity, chosen and offered reads as three arrays.
 */
#include "tools/ddhost/UploadPlan.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "wire/HartLineTime.h"
#include "hostlib/Json.h"

namespace ddhost {

namespace hart = QBXHartComps::hart;
namespace json = QBXHartComps::json;

namespace {

// Converts microseconds to fractional milliseconds, so 1500 µs gives 1.5.
double milliseconds(std::chrono::microseconds time) { return static_cast<double>(time.count()) / 1000.0; }

// Two decimals of seconds: 2345678 µs is 2345.678 ms, which prints as "2.35 s".
std::string seconds(std::chrono::microseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", milliseconds(time) / 1000.0);
    return text;
}

std::string line(const hart::UploadRead& read) {
    std::string text = "command " + std::to_string(read.command) + " " + read.name;
    // The index name and position are shown only for a read that has an index.
    if (!read.index.empty()) text += " at " + read.index + " " + std::to_string(read.position);
    text += " (" + std::to_string(read.requestFrame) + " + " + std::to_string(read.replyFrame) + " bytes, " +
            seconds(read.lineTime) + "):";
    // The carried values follow the colon, the first after a blank and the rest after ", ".
    for (std::size_t i = 0; i < read.carries.size(); ++i) text += (i == 0 ? " " : ", ") + read.carries[i];
    return text;
}

void writeReads(json::Writer& json, const char* key, const std::vector<hart::UploadRead>& reads) {
    json.key(key).beginArray();
    for (const hart::UploadRead& read : reads) {
        json.beginObject().key("command").integer(read.command).key("name").string(read.name);
        // Same rule as the text line: a read without an index has no "index" or "position" keys.
        if (!read.index.empty()) json.key("index").string(read.index).key("position").integer(read.position);
        json.key("carries").beginArray();
        for (const std::string& value : read.carries) json.string(value);
        json.endArray()
            .key("requestFrame")
            .integer(static_cast<std::int64_t>(read.requestFrame))
            .key("replyFrame")
            .integer(static_cast<std::int64_t>(read.replyFrame))
            .key("lineTimeMs")
            .number(milliseconds(read.lineTime))
            .endObject();
    }
    json.endArray();
}

}  // namespace

void printUploadPlan(std::ostream& out, const hart::UploadPlan& plan) {
    out << "upload plan: " << plan.reads.size() << " reads"
        << (plan.identity.empty() ? "" : " after the identity check") << ", " << seconds(plan.lineTime())
        << " on a 1200-baud loop (" << plan.requestPreambles << " preambles a request, " << plan.replyPreambles
        << " a reply, a turnaround of " << hart::typicalTurnaround.count() << " ms; frames from delimiter to checksum)\n";
    for (const hart::UploadRead& read : plan.identity) out << "  sent:  " << line(read) << "\n";
    for (const hart::UploadRead& read : plan.reads) out << "  " << line(read) << "\n";
    // The closing line says whether the identity check already went out; every other read listed
    // was only planned.
    out << (plan.identity.empty() ? "nothing was sent\n" : "only the identity check was sent\n");
}

void printUploadPlanJson(std::ostream& out, const hart::UploadPlan& plan) {
    json::Writer json;
    json.beginObject()
        .key("requestPreambles")
        .integer(plan.requestPreambles)
        .key("replyPreambles")
        .integer(plan.replyPreambles)
        .key("turnaroundMs")
        .integer(hart::typicalTurnaround.count())
        .key("lineTimeMs")
        .number(milliseconds(plan.lineTime()));
    writeReads(json, "identity", plan.identity);
    writeReads(json, "reads", plan.reads);
    // "offered" appears only in the JSON form; the text form leaves it out.
    writeReads(json, "offered", plan.offered);
    json.endObject();
    out << json.str() << "\n";
}

}  // namespace ddhost
