/*
 * Works out which members of a zipped workbook hold the workbook itself, its sheets and its shared
 * strings. locate_workbook_parts drives it: the package's root relationships lead to the workbook
 * part, that part's XML lists the sheets, and the workbook's own relationships turn each sheet's
 * id into a member name. Fixed names under "xl/" serve only as a fallback. Element names are
 * compared without their namespace prefix, and XML is loaded through parse_part, which passes on
 * the caller's size limit and turns malformed XML into a WorkbookError.
 */
#include "xlsx/package_parts.h"

#include "xlsx/workbook_error.h"
#include "xlsx/zip_archive.h"

#include <pugixml.hpp>
#include <string_view>

namespace tolvar::xlsx {
namespace {

// "x:sheet" and "sheet" both give "sheet". The result is a view into `qualified`, so it must not
// outlive the document that owns the name.
std::string_view local_name(const char* qualified) {
    const std::string_view name(qualified);
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Looks at direct children only and returns the first match. No match gives a null node, whose
// children() is empty, so callers can loop over the result without a check.
pugi::xml_node child(pugi::xml_node parent, std::string_view name) {
    for (pugi::xml_node node : parent.children())
        if (node.type() == pugi::node_element && local_name(node.name()) == name)
            return node;
    return {};
}

struct Relationship {
    std::string id, type, target;
};

QString part_label(const std::string& part) {
    return QString::fromStdString(part);
}

pugi::xml_document parse_part(const ZipArchive& archive, const std::string& part,
                              std::size_t limit) {
    const std::string bytes = archive.read(part, limit);
    pugi::xml_document doc;
    // load_buffer parses its own copy of the data, so the document stays valid after `bytes` is
    // gone.
    const pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size());
    if (!result)
        throw WorkbookError(QStringLiteral("malformed XML in '%1' at byte %2: %3")
                                .arg(part_label(part))
                                .arg(result.offset)
                                .arg(QString::fromUtf8(result.description())));
    return doc;
}

// The relationships of `source_part`, from "<dir>/_rels/<file>.rels"; none when absent.
std::vector<Relationship> read_relationships(const ZipArchive& archive,
                                             const std::string& source_part, std::size_t limit) {
    // "xl/workbook.xml" splits into "xl/" and "workbook.xml" and gives
    // "xl/_rels/workbook.xml.rels"; an empty source part gives "_rels/.rels", the relationships of
    // the package itself.
    const auto slash = source_part.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : source_part.substr(0, slash + 1);
    const std::string file = source_part.substr(dir.size());
    const std::string rels = dir + "_rels/" + file + ".rels";
    std::vector<Relationship> out;
    if (!archive.contains(rels))
        return out;
    const pugi::xml_document doc = parse_part(archive, rels, limit);
    for (pugi::xml_node node : child(doc, "Relationships").children()) {
        // An external target is not a member of the archive, so it must not be resolved as one. A
        // missing TargetMode reads as empty and the entry is kept.
        if (local_name(node.name()) != "Relationship" ||
            std::string_view(node.attribute("TargetMode").value()) == "External")
            continue;
        out.push_back({node.attribute("Id").value(), node.attribute("Type").value(),
                       resolve_part_name(dir, node.attribute("Target").value())});
    }
    return out;
}

// Only the end of the type URI is compared, since its leading part differs between the
// transitional and strict forms of the format. The pointer is into `rels` and lasts only as long
// as that vector is unchanged.
const Relationship* find_by_type(const std::vector<Relationship>& rels, std::string_view suffix) {
    for (const Relationship& r : rels)
        if (std::string_view(r.type).ends_with(suffix))
            return &r;
    return nullptr;
}

std::string find_workbook_part(const ZipArchive& archive, std::size_t limit) {
    const std::vector<Relationship> root = read_relationships(archive, "", limit);
    if (const Relationship* office = find_by_type(root, "/officeDocument");
        office && archive.contains(office->target))
        return office->target;
    // Packages with a missing or wrong root relationship still open in spreadsheet programs.
    if (archive.contains("xl/workbook.xml"))
        return "xl/workbook.xml";
    throw WorkbookError(QStringLiteral("not a workbook: the archive holds no workbook part"));
}

// The r:id of a <sheet>: the attribute named "id" in the relationships namespace,
// whatever prefix the writer chose for it.
std::string sheet_relationship_id(pugi::xml_node sheet) {
    for (pugi::xml_attribute a : sheet.attributes()) {
        // The colon is part of the match, so "r:id" is taken while "sheetId" is not.
        const std::string_view name(a.name());
        if (name.ends_with(":id"))
            return a.value();
    }
    return {};
}

} // namespace

// With base "xl/", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and
// "../docProps/app.xml" becomes "docProps/app.xml"; a leading slash makes the base irrelevant.
std::string resolve_part_name(const std::string& base_dir, const std::string& target) {
    const std::string joined = target.starts_with('/') ? target.substr(1) : base_dir + target;
    // The segments are views into `joined`, which therefore has to stay alive and unmodified until
    // they are put together again.
    std::vector<std::string_view> segments;
    std::string_view rest(joined);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (segment == "..") {
            // A ".." with nothing left to drop is ignored, so the name stays at the archive's
            // root.
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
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

WorkbookParts locate_workbook_parts(const ZipArchive& archive, std::size_t member_limit) {
    WorkbookParts parts;
    parts.workbook = find_workbook_part(archive, member_limit);
    const pugi::xml_document doc = parse_part(archive, parts.workbook, member_limit);
    const pugi::xml_node workbook = child(doc, "workbook");
    if (!workbook)
        throw WorkbookError(QStringLiteral("not a workbook: '%1' has no <workbook> element")
                                .arg(part_label(parts.workbook)));
    const std::vector<Relationship> rels =
        read_relationships(archive, parts.workbook, member_limit);
    for (pugi::xml_node sheet : child(workbook, "sheets").children()) {
        if (local_name(sheet.name()) != "sheet")
            continue;
        const std::string id = sheet_relationship_id(sheet);
        // A sheet whose id matches no relationship is still listed, with an empty part and
        // is_worksheet false, so the entries keep the workbook's sheet order.
        SheetEntry entry{QString::fromUtf8(sheet.attribute("name").value()), {}, false};
        for (const Relationship& r : rels) {
            if (r.id == id) {
                entry.part = r.target;
                entry.is_worksheet = std::string_view(r.type).ends_with("/worksheet");
            }
        }
        parts.sheets.push_back(std::move(entry));
    }
    // Having no shared strings is not an error: with neither a relationship nor the usual member,
    // the field keeps its initial value.
    if (const Relationship* strings = find_by_type(rels, "/sharedStrings"))
        parts.shared_strings = strings->target;
    else if (archive.contains("xl/sharedStrings.xml"))
        parts.shared_strings = "xl/sharedStrings.xml";
    return parts;
}

} // namespace tolvar::xlsx
