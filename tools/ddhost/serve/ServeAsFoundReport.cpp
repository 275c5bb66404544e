/*
 * Builds the as-found/as-left record as one self-contained HTML page with embedded print styles.
 * asFoundReport writes the identity block, the table of recorded changes and a table comparing the
 * found and left configurations. It labels variables through the host in the chosen language and
 * shows stored UTC times through localTimeText. Values from the records pass through escaped()
 * before they enter the page.
 */
#include "tools/ddhost/serve/ServeAsFoundReport.h"

#include <ctime>
#include <set>
#include <sstream>

#include "session/Language.h"
#include "session/ReadView.h"
#include "tools/ddhost/serve/ServeReport.h"

namespace ddhost::serve {

namespace {

// Styles for the screen and for A4 printing, with a page counter at the bottom; rows with changed
// values are drawn bold.
constexpr const char* kStyle = R"(
body { font-family: "DejaVu Sans", sans-serif; font-size: 10pt; margin: 0 auto; max-width: 60em; }
h1 { border-bottom: 2px solid #333; }
dl.identity { display: grid; grid-template-columns: max-content auto max-content auto; gap: 0.1em 1em; }
dl.identity dt { font-weight: bold; }
dl.identity dd { margin: 0; }
table { border-collapse: collapse; width: 100%; }
th { text-align: left; border-bottom: 2px solid #333; padding: 0.1em 0.4em; }
td { border-bottom: 1px solid #ccc; padding: 0.1em 0.4em; vertical-align: top; }
tr.changed td { font-weight: bold; }
td.time { white-space: nowrap; }
tr { break-inside: avoid; }
.signatures { display: grid; grid-template-columns: 1fr 1fr; gap: 2em; margin-top: 2em; break-inside: avoid; }
.signatures div { border-top: 1px solid #333; padding-top: 0.2em; min-height: 3em; }
@media print {
  @page { size: A4; margin: 15mm 15mm 18mm;
          @bottom-center { content: "Page " counter(page) " of " counter(pages); font-size: 9pt; } }
  body { max-width: none; }
}
)";

// A value missing from one dataset shows as an empty cell.
std::string withUnit(const session::DatasetValue* value) {
    if (!value) return "";
    return value->unit.empty() ? value->text : value->text + " " + value->unit;
}

// Falls back to the raw name when the host has no such variable or the variable's label has no
// text in the language.
std::string label(QBXHartComps::memory::Host& host, const std::string& name, std::string_view language) {
    if (!host.variable(name)) return name;
    const std::string text = session::languageSection(session::computeVariable(host, name).label, language);
    return text.empty() ? name : text;
}

}  // namespace

std::string localTimeText(std::string_view utc) {
    std::tm parts{};
    const std::string text(utc);
    // Only the fields up to the seconds are parsed; since the end position is not checked,
    // fractional seconds and the trailing Z are ignored.
    const char* end = ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parts);
    if (!end) return text;
    // timegm reads the parts as UTC, and localtime_r then turns that instant into the machine's
    // local time.
    const std::time_t when = ::timegm(&parts);
    std::tm local{};
    ::localtime_r(&when, &local);
    char shown[64];
    std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S %Z (%z)", &local);
    return shown;
}

std::string asFoundReport(QBXHartComps::memory::Host& host, const AsFoundAsLeft& record, std::string_view program,
                          std::string_view language) {
    std::ostringstream out;
    // The tag read now is preferred; the tag saved on arrival is used when it is empty.
    const std::string tag = record.left.device.tag.empty() ? record.found.device.tag : record.left.device.tag;
    out << "<!DOCTYPE html>\n<html lang=\"" << escaped(language) << "\"><head><meta charset=\"utf-8\"><title>"
        << escaped("As-found / as-left record " + tag) << "</title><style>" << kStyle << "</style></head><body>\n";
    out << "<h1>As-found / as-left record</h1>\n<dl class=\"identity\">\n";
    // Apart from the found time, the identity comes from the as-left dataset.
    const std::pair<const char*, std::string> fields[] = {
        {"Device", record.left.component.name},
        {"Manufacturer", record.left.component.manufacturer},
        {"Tag", tag},
        {"Device id", record.left.device.deviceId},
        {"Long address", record.left.device.longAddress},
        {"Found", localTimeText(record.found.device.when)},
        {"Left", localTimeText(record.left.device.when)},
        {"Source", record.source},
        {"Host", std::string(program)},
    };
    for (const auto& [name, value] : fields) out << "<dt>" << name << "</dt><dd>" << escaped(value) << "</dd>\n";
    out << "</dl>\n";

    out << "<h2>Changes made</h2>\n";
    if (record.changes.empty()) {
        out << "<p>None: the host recorded no change on this device since it was found.</p>\n";
    } else {
        out << "<table><tr><th>Time</th><th>Who</th><th>Variable</th><th>Before</th><th>After</th><th>Outcome</th></tr>\n";
        for (const session::AuditRecord& c : record.changes) {
            out << "<tr><td class=\"time\">" << escaped(localTimeText(c.time)) << "</td><td>" << escaped(c.who) << "</td><td>"
                << escaped(label(host, c.variable, language)) << "</td><td>" << escaped(c.before) << "</td><td>"
                << escaped(c.after) << "</td><td>" << escaped(c.outcome)
                << (c.message.empty() ? "" : ": " + escaped(c.message)) << "</td></tr>\n";
        }
        out << "</table>\n";
    }

    out << "<h2>Configuration as found and as left</h2>\n"
           "<table><tr><th>Variable</th><th>As found</th><th>As left</th></tr>\n";
    // The std::set merges and sorts the names from both datasets, so a variable present in only
    // one still gets a row.
    std::set<std::string> names;
    for (const auto& entry : record.found.configuration) names.insert(entry.first);
    for (const auto& entry : record.left.configuration) names.insert(entry.first);
    for (const std::string& name : names) {
        auto f = record.found.configuration.find(name);
        auto l = record.left.configuration.find(name);
        const session::DatasetValue* found = f == record.found.configuration.end() ? nullptr : &f->second;
        const session::DatasetValue* left = l == record.left.configuration.end() ? nullptr : &l->second;
        // A row is marked changed when the variable is missing on either side or its stored values
        // differ; the shown text and unit are not compared.
        const bool changed = !found || !left || found->value != left->value;
        out << "<tr" << (changed ? " class=\"changed\"" : "") << "><td>" << escaped(label(host, name, language))
            << "</td><td>" << escaped(withUnit(found)) << "</td><td>" << escaped(withUnit(left)) << "</td></tr>\n";
    }
    out << "</table>\n";
    // Blank boxes for handwritten names, signatures and dates.
    out << "<div class=\"signatures\"><div>Found by (name, signature)</div><div>Date</div>"
           "<div>Left by (name, signature)</div><div>Date</div></div>\n</body></html>\n";
    return out.str();
}

}  // namespace ddhost::serve
