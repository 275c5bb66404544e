/*
 * Renders a self-contained HTML configuration report of the component. The report has a header
 * with the device icon inlined as a base64 BMP, a list of identity fields, the menu tree from
 * "root_menu" as nested sections with a table of variables each, and a status table. MenuTree
 * walks the menus depth-first and writes straight into the output stream. When a ValueStore is
 * given, values that may not be the device's current ones carry a note. ServeHost::report runs all
 * of it under the host lock and passes the stored states only while a device link exists.
 */
#include "tools/ddhost/serve/ServeReport.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "session/Dataset.h"
#include "session/Language.h"
#include "session/Messages.h"
#include "session/ReadView.h"
#include "tools/ddhost/serve/ServeBitmap.h"
#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

// Escapes the characters special in HTML text and in double-quoted attributes; a single quote
// passes through, so attributes here are always written with double quotes.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

// Standard base64 with '=' padding: three bytes form a 24-bit number that gives four 6-bit digits.
// "Ma" (4D 61) gives n = 0x4D6100, digits 19, 22 and 4, so "TWE=".
std::string base64(const std::string& bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        // Each byte is cast to uint8_t before shifting, so bytes from 0x80 up do not sign-extend
        // into the higher bits.
        std::uint32_t n = static_cast<std::uint8_t>(bytes[at]) << 16;
        if (at + 1 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[at + 1]) << 8;
        if (at + 2 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[at + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        // A missing second or third byte is written as '=', so the output length is always a
        // multiple of four.
        out += at + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += at + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// The header icon is scaled to 48px with pixelated rendering. The print rules set A4 pages, and
// tables rows are kept from breaking across pages.
constexpr const char* kStyle = R"(
body { font-family: "DejaVu Sans", sans-serif; font-size: 10pt; margin: 0 auto; max-width: 60em; }
header { display: flex; gap: 1em; align-items: center; border-bottom: 2px solid #333; }
header img { width: 48px; height: 48px; image-rendering: pixelated; }
dl.identity { display: grid; grid-template-columns: max-content auto max-content auto; gap: 0.1em 1em; }
dl.identity dt { font-weight: bold; }
dl.identity dd { margin: 0; }
section { margin-left: 1em; }
h2, h3, h4, h5 { margin: 0.6em 0 0.2em; break-after: avoid; }
table { border-collapse: collapse; width: 100%; }
td { border-bottom: 1px solid #ccc; padding: 0.1em 0.4em; vertical-align: top; }
td.value { text-align: right; white-space: nowrap; }
span.doubt { color: #555; font-size: 8.5pt; }
tr { break-inside: avoid; }
@media print {
  @page { size: A4; margin: 15mm 15mm 18mm; }
  body { max-width: none; }
}
)";

// The page's footer, "Page N of M" in `language`, as a CSS string with the page counters.
std::string pageFooter(std::string_view language) {
    // The placeholders are replaced by text that closes the CSS string, adds a page counter and
    // opens it again. With "Page X of Y" the content becomes "Page " counter(page) " of "
    // counter(pages) "".
    std::string text = "\"" + session::message("report.page", language, {{"page", "\" counter(page) \""},
                                                                          {"pages", "\" counter(pages) \""}}) + "\"";
    // The @bottom-center margin box takes effect only in renderers that support CSS paged media.
    return "@media print { @page { @bottom-center { content: " + text + "; font-size: 9pt; } } }\n";
}

// The menu tree from one menu down, as nested sections with a table of variables each.
class MenuTree {
public:
    MenuTree(Host& host, std::string_view language, std::ostream& out, const session::ValueStore* states)
        : host_(host), view_(host), language_(language), out_(out), states_(states) {}

    // Skips a menu that is undefined, already on the current path, or fails to compute. The
    // heading level is depth + 2 capped at 5, so the root is h2 and depth 3 and below are all h5.
    void menu(const std::string& name, int depth) {
        auto* menu = host_.object<MenuDefinitionObject>(name);
        if (!menu || std::find(path_.begin(), path_.end(), name) != path_.end() || !computed(name)) return;
        const std::string label = menu->label ? session::languageSection(*menu->label, language_) : std::string();
        const int level = std::min(depth + 2, 5);
        out_ << "<section><h" << level << ">" << escaped(label.empty() ? name : label) << "</h" << level << ">\n";
        // Pushed after the heading is written; every way out below goes through finish(), which
        // pops it again and closes the section.
        path_.push_back(name);
        bool rows = false;
        auto* items = state<MenuItemListObject>(menu->items);
        if (!items) return finish(rows);
        for (const auto& entry : items->items) {
            auto* item = state<MenuItemObject>(entry);
            auto* ref = item && item->reference && *item->reference ? state<ItemReferenceObject>(*item->reference) : nullptr;
            if (!ref || !host_.item(ref->name)) continue;
            if (ref->kind == KindVariable) {
                // Consecutive variables share one table. A submenu or any other kind of item
                // closes it, and items other than menus write nothing.
                if (!rows) out_ << "<table>\n";
                rows = true;
                variable(ref->name);
                continue;
            }
            if (rows) out_ << "</table>\n";
            rows = false;
            // `this->` is needed because the local pointer `menu` hides the member function.
            if (ref->kind == KindMenu) this->menu(ref->name, depth + 1);
        }
        finish(rows);
    }

private:
    bool computed(const std::string& name) {
        try {
            host_.compute(name);
            return true;
        } catch (const std::exception&) {
            return false;  // a menu the component cannot compute now is not shown
        }
    }

    void finish(bool rows) {
        if (rows) out_ << "</table>\n";
        path_.pop_back();
        out_ << "</section>\n";
    }

    void variable(const std::string& name) {
        session::VariableView v;
        try {
            v = session::computeVariable(host_, name);
        } catch (const std::exception&) {
            return;  // a variable the component cannot compute now is not shown
        }
        const std::string label = session::languageSection(v.label, language_);
        out_ << "<tr><td>" << escaped(label.empty() ? name : label) << "</td><td class=\"value\">"
             << escaped(session::shownText(v, language_)) << doubt(name, v) << "</td><td>"
             << escaped(view_.unit(v, language_)) << "</td></tr>\n";
    }

    // A value that may not be the device's as it is now says so: not read from the device, stale
    // or bad, with the local time it was read.
    std::string doubt(const std::string& name, const session::VariableView& v) {
        // Without stored states, or for an empty value, no note is written.
        if (!states_ || v.value.isEmpty()) return {};
        const session::ValueState state = states_->state(name);
        if (!state.doubtful()) return {};
        const std::string time = state.time ? session::clockTime(*state.time) : std::string();
        // A value never read from the device says "not read". Otherwise it is bad or stale, with
        // the local read time, which is empty when the state holds none.
        std::string text = state.source == session::Source::Default
                               ? std::string(session::message("report.notRead", language_))
                               : session::message(state.quality == session::Quality::Bad ? "report.bad" : "report.stale",
                                                  language_, {{"time", time}});
        return " <span class=\"doubt\">(" + escaped(text) + ")</span>";
    }

    Host& host_;
    session::ReadView view_;
    std::string language_;
    std::ostream& out_;
    const session::ValueStore* states_;  // null: nothing known of the values' sources
    std::vector<std::string> path_;
};

// Empty when the host lacks the variable, its value is empty, or computing or formatting it
// throws; the status table leaves such rows out, while the identity list shows them empty.
std::string shown(Host& host, const char* name, std::string_view language) {
    if (!host.variable(name) || host.value(name).isEmpty()) return {};
    try {
        return session::shownText(session::computeVariable(host, name), language);
    } catch (const std::exception&) {
        return {};
    }
}

std::string hostName() {
    char name[256] = {};
    // The zeroed buffer and the size less one keep a terminating NUL even when the name is cut; a
    // failure gives "".
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

}  // namespace

std::string configurationReport(Host& host, IKernelInformation& info, std::string_view source,
                                std::string_view program, std::string_view language, const session::ValueStore* states) {
    std::ostringstream out;
    const std::string deviceName = info.DeviceName();
    std::string icon;
    // An icon that bmpFile rejects with invalid_argument is left out, and the header then shows
    // only the name.
    if (Ptr<platform::IPicture> picture = info.DeviceIcon()) {
        try {
            icon = "<img alt=\"\" src=\"data:image/bmp;base64," + base64(bmpFile(*picture)) + "\">";
        } catch (const std::invalid_argument&) {
            // a malformed icon is left out
        }
    }
    // The tag is computed once and is used for both the page title and the identity list.
    const std::string tag = shown(host, "tag", language);
    out << "<!DOCTYPE html>\n<html lang=\"" << escaped(language) << "\"><head><meta charset=\"utf-8\"><title>"
        << escaped(tag + " " + deviceName) << "</title><style>" << kStyle << pageFooter(language)
        << "</style></head><body>\n";
    out << "<header>" << icon << "<h1>" << escaped(deviceName) << "</h1></header>\n<dl class=\"identity\">\n";
    // Labels come from message keys in `language`. Values come from device variables or the kernel
    // information, and the date is the current UTC time.
    const std::pair<const char*, std::string> fields[] = {
        {"report.tag", tag},
        {"report.descriptor", shown(host, "descriptor", language)},
        {"report.deviceId", shown(host, "device_id", language)},
        {"report.manufacturer", info.ManufacturerName()},
        {"report.deviceRevision", shown(host, "transmitter_revision", language)},
        {"report.softwareRevision", shown(host, "software_revision", language)},
        {"report.hardwareRevision", shown(host, "hardware_revision", language)},
        {"report.universalRevision", shown(host, "universal_revision", language)},
        {"report.descriptionVersion", info.GetLocalVersion()},
        {"report.date", session::utcNow()},
        {"report.host", session::message("report.hostOn", language, {{"program", std::string(program)}, {"machine", hostName()}})},
        {"report.source", std::string(source)},
    };
    for (const auto& [key, value] : fields)
        out << "<dt>" << escaped(std::string(session::message(key, language))) << "</dt><dd>" << escaped(value) << "</dd>\n";
    out << "</dl>\n";
    // Only the tree under "root_menu" is written; without that menu the report has no menu
    // sections.
    MenuTree(host, language, out, states).menu("root_menu", 0);
    out << "<section><h2>" << escaped(std::string(session::message("report.status", language))) << "</h2><table>\n";
    for (const char* name : {"device_status", "diagnostic_code", "last_diagnostic", "tank_status", "xmtr_specific_status_0",
                             "xmtr_specific_status_1", "xmtr_specific_status_2"}) {
        const std::string value = shown(host, name, language);
        if (value.empty()) continue;
        // Reached only after shown() gave text for the same name, so this second compute is of a
        // variable that computed just before.
        std::string label = session::languageSection(session::computeVariable(host, name).label, language);
        out << "<tr><td>" << escaped(label.empty() ? name : label) << "</td><td class=\"value\">" << escaped(value)
            << "</td></tr>\n";
    }
    out << "</table></section>\n</body></html>\n";
    return out.str();
}


// Passing the live states only when a link exists means doubt notes appear only for a connected
// device; the source text says whether values came from the device or the host.
std::string ServeHost::report(const std::string& language) {
    HostLock lock(*this);
    return configurationReport(host_, *information_,
                               session::message(link_ ? "report.sourceDevice" : "report.sourceHost", language),
                               kServeProgram, language, link_ ? &live_->states : nullptr);
}

}  // namespace ddhost::serve
