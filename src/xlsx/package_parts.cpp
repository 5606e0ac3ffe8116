/*
 * Finds the workbook part of a zip package, lists its sheets and resolves the member names of one
 * wanted sheet and of the shared strings. Control runs from the package's root relationships to
 * the workbook part, then to its sheet list, and last to the workbook's own relationships. The
 * sheet list has to come first, because the Id it gives for the wanted sheet decides which
 * relationships are kept. Each part is streamed once through a callback per start element, which
 * tells its place in the document by depth and a flag or two.
 */
#include "xlsx/package_parts.h"

#include "xlsx/workbook_error.h"
#include "xlsx/xml_scanner.h"
#include "xlsx/zip_archive.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace tolvar::xlsx {
namespace {

using Token = XmlScanner::Token;

// `target` is the resolved zip member name, not the Target attribute as written.
struct Relationship {
    std::string id, type, target;
};

using Relationships = std::vector<Relationship>; // in document order

// Calls `element` for each start element of `part` (the scanner on it), in document order.
template <typename Element>
void scan_part(const ZipArchive& archive, const std::string& part, std::size_t limit,
               const std::stop_token& stop, Element element) {
    ZipMemberStream xml = archive.open(part, limit, stop);
    XmlScanner scanner(xml);
    for (Token t = scanner.next(); t != Token::EndOfDocument; t = scanner.next())
        if (t == Token::StartElement)
            element(scanner);
}

// Whether a relationship of this Id and type is wanted.
using RelationshipFilter = std::function<bool(const std::string& id, const std::string& type)>;

// The relationships of `source_part` that `keep` wants, from "<dir>/_rels/<file>.rels";
// none when absent.
Relationships read_relationships(const ZipArchive& archive, const std::string& source_part,
                                 std::size_t limit, const std::stop_token& stop,
                                 const RelationshipFilter& keep) {
    // `dir` keeps its trailing slash, as resolve_part_name needs. "xl/workbook.xml" splits into
    // "xl/" and "workbook.xml", giving "xl/_rels/workbook.xml.rels"; the empty name gives
    // "_rels/.rels", the relationships of the package itself.
    const auto slash = source_part.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : source_part.substr(0, slash + 1);
    const std::string file = source_part.substr(dir.size());
    const std::string rels = dir + "_rels/" + file + ".rels";
    Relationships out;
    if (!archive.contains(rels))
        return out;
    bool in_root = false;
    scan_part(archive, rels, limit, stop, [&](const XmlScanner& scanner) {
        if (scanner.depth() == 1)
            in_root = scanner.name() == "Relationships";
        // External targets lie outside the package, so they must not be turned into member names.
        // A relationship without TargetMode counts as internal.
        if (!in_root || scanner.depth() != 2 || scanner.name() != "Relationship" ||
            scanner.attribute_text("TargetMode") == "External")
            return;
        std::string id = scanner.attribute_text("Id").value_or("");
        std::string type = scanner.attribute_text("Type").value_or("");
        // The filter runs before the strings are moved and before the target is resolved, so an
        // unwanted relationship leaves nothing in memory.
        if (keep(id, type))
            out.push_back({std::move(id), std::move(type),
                           resolve_part_name(dir, scanner.attribute_text("Target").value_or(""))});
    });
    return out;
}

// Compares only the end of the type, since the transitional and strict forms of the format put
// different namespaces before the same last segment. The first match wins; the pointer is into
// `rels` and lasts only as long as that vector is unchanged.
const Relationship* find_by_type(const Relationships& rels, std::string_view suffix) {
    for (const Relationship& r : rels)
        if (std::string_view(r.type).ends_with(suffix))
            return &r;
    return nullptr;
}

std::string find_workbook_part(const ZipArchive& archive, std::size_t limit,
                               const std::stop_token& stop) {
    const Relationships root = read_relationships(
        archive, "", limit, stop, [](const std::string&, const std::string&) { return true; });
    // A relationship whose target is not in the archive falls through to the fixed name below.
    if (const Relationship* office = find_by_type(root, "/officeDocument");
        office && archive.contains(office->target))
        return office->target;
    // Packages with a missing or wrong root relationship still open in spreadsheet programs.
    if (archive.contains("xl/workbook.xml"))
        return "xl/workbook.xml";
    throw WorkbookError(QStringLiteral("not a workbook: the archive holds no workbook part"));
}

// A <sheet> of <workbook><sheets>: its name and the Id of its relationship (the attribute
// "id" in the relationships namespace, whatever prefix the writer chose for it).
struct ListedSheet {
    QString name;
    std::string relationship;
};

std::vector<ListedSheet> read_sheet_list(const ZipArchive& archive, const std::string& part,
                                         std::size_t limit, const std::stop_token& stop) {
    std::vector<ListedSheet> sheets;
    bool is_workbook = false;
    bool in_sheets = false;
    scan_part(archive, part, limit, stop, [&](const XmlScanner& scanner) {
        if (scanner.depth() == 1)
            is_workbook = scanner.name() == "workbook";
        else if (scanner.depth() == 2)
            in_sheets = is_workbook && scanner.name() == "sheets";
        else if (in_sheets && scanner.depth() == 3 && scanner.name() == "sheet")
            sheets.push_back({QString::fromStdString(scanner.attribute_text("name").value_or("")),
                              scanner.attribute_text("id").value_or("")});
    });
    // A workbook without sheets passes and gives an empty list; only a wrong root element is an
    // error.
    if (!is_workbook)
        throw WorkbookError(QStringLiteral("not a workbook: '%1' has no <workbook> element")
                                .arg(QString::fromStdString(part)));
    return sheets;
}

} // namespace

// Works as a stack of segments: "xl/" with "../docProps/./app.xml" pushes "xl", pops it for "..",
// skips "." and yields "docProps/app.xml".
std::string resolve_part_name(const std::string& base_dir, const std::string& target) {
    const std::string joined = target.starts_with('/') ? target.substr(1) : base_dir + target;
    // The views point into `joined`, which must stay unchanged until `out` is built.
    std::vector<std::string_view> segments;
    std::string_view rest(joined);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (segment == "..") {
            // A ".." above the package root is dropped: "../../a.xml" from "xl/" gives "a.xml".
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would take nothing off the
        // last segment.
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    std::string out;
    for (std::string_view s : segments) {
        if (!out.empty())
            out += '/';
        out += s;
    }
    return out;
}

WorkbookParts locate_workbook_parts(const ZipArchive& archive, std::size_t member_limit,
                                    const QString& sheet_name, const std::stop_token& stop) {
    WorkbookParts parts;
    parts.workbook = find_workbook_part(archive, member_limit, stop);
    std::vector<ListedSheet> listed = read_sheet_list(archive, parts.workbook, member_limit, stop);
    const auto wanted = std::find_if(listed.begin(), listed.end(),
                                     [&](const ListedSheet& s) { return s.name == sheet_name; });
    const std::string wanted_id = wanted == listed.end() ? std::string() : wanted->relationship;
    const Relationships rels =
        read_relationships(archive, parts.workbook, member_limit, stop,
                           [&](const std::string& id, const std::string& type) {
                               // The test against end() matters because `wanted_id` is empty when
                               // no sheet matches, and would then equal the Id of a relationship
                               // that has none.
                               return (wanted != listed.end() && id == wanted_id) ||
                                      std::string_view(type).ends_with("/sharedStrings");
                           });
    parts.sheets.reserve(listed.size());
    // Moves the names out, so the search by name must be done by now. One entry is added per
    // listed sheet in the same order, which lets the position of `wanted` index `parts.sheets`
    // below.
    for (ListedSheet& sheet : listed)
        parts.sheets.push_back({std::move(sheet.name), {}, false});
    if (wanted != listed.end()) {
        SheetEntry& entry = parts.sheets[static_cast<std::size_t>(wanted - listed.begin())];
        for (const Relationship& r : rels) { // of two with the same Id, the last counts
            if (r.id == wanted_id) {
                entry.part = r.target;
                entry.is_worksheet = std::string_view(r.type).ends_with("/worksheet");
            }
        }
    }
    // A relationship takes precedence over the usual member name, and its target is passed on
    // without a check that the archive holds it.
    if (const Relationship* strings = find_by_type(rels, "/sharedStrings"))
        parts.shared_strings = strings->target;
    else if (archive.contains("xl/sharedStrings.xml"))
        parts.shared_strings = "xl/sharedStrings.xml";
    return parts;
}

} // namespace tolvar::xlsx
