#pragma once
// Writes .xlsx workbooks through libzip, for the tests and benchmarks whose workbooks are too
// large or too odd for openpyxl. Each worksheet and the shared-string table is made piece by
// piece while libzip compresses it, so that a workbook of a million rows is never held whole.
#include "zip_stream_source.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

namespace tolvar::testing {

// Appends the next piece of a part's XML to `out`; returns false, appending nothing, once
// the part is complete.
using XmlPieces = std::function<bool(std::string& out)>;

struct SheetPart {
    std::string name;     // UTF-8, as the workbook's sheet list gives it
    XmlPieces sheet_data; // the content of <sheetData>; none: listed without a part
};

inline const char* const workbook_main_ns =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* const workbook_rel_ns =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const char* const package_rel_ns =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// Text for an attribute value or element content.
inline std::string xml_escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One member's text for libzip: head, the pieces, tail, read once.
class PieceSource {
public:
    PieceSource(std::string head, XmlPieces body, std::string tail)
        : head_(std::move(head))
        , body_(std::move(body))
        , tail_(std::move(tail)) {}

    bool open() { return opened_++ == 0; } // the pieces are made once
    std::size_t size() const { return 0; } // known only once made

    std::size_t read(char* out, std::size_t len) {
        std::size_t done = 0;
        while (done < len && (at_ < pending_.size() || refill())) {
            const std::size_t n = std::min(len - done, pending_.size() - at_);
            std::memcpy(out + done, pending_.data() + at_, n);
            at_ += n;
            done += n;
        }
        return done;
    }

private:
    enum class Stage { Head, Body, Tail, Done };

    // The next 64 KiB or so of the member; false at its end.
    bool refill() {
        pending_.clear();
        at_ = 0;
        if (stage_ == Stage::Head) {
            pending_ = std::move(head_);
            stage_ = Stage::Body;
        }
        while (stage_ == Stage::Body && pending_.size() < (std::size_t{64} << 10))
            if (!body_(pending_))
                stage_ = Stage::Tail;
        if (stage_ == Stage::Tail && pending_.size() < (std::size_t{64} << 10)) {
            pending_ += tail_;
            stage_ = Stage::Done;
        }
        return !pending_.empty();
    }

    std::string head_;
    XmlPieces body_;
    std::string tail_;
    Stage stage_ = Stage::Head;
    std::string pending_;
    std::size_t at_ = 0;
    int opened_ = 0;
};

class WorkbookWriter {
public:
    // Deflate level 1 unless told otherwise: the tests' workbooks are written on every run.
    explicit WorkbookWriter(const QString& path, int level = 1)
        : level_(level) {
        int error = 0;
        archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!archive_)
            throw std::runtime_error("cannot create the workbook");
    }
    ~WorkbookWriter() {
        if (archive_)
            zip_discard(archive_);
    }
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // The package's parts; `shared_items` gives the <si> elements of the table, none when
    // it is empty.
    void write(std::vector<SheetPart> sheets, XmlPieces shared_items = {}) {
        const std::string ns = std::string(" xmlns=\"") + workbook_main_ns + "\"";
        add_text("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
        add_text("_rels/.rels", std::string("<Relationships xmlns=\"") + package_rel_ns +
                                    "\"><Relationship Id=\"r1\" Type=\"" + workbook_rel_ns +
                                    "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                    "</Relationships>");
        std::string list;
        std::string rels = std::string("<Relationships xmlns=\"") + package_rel_ns + "\">";
        for (std::size_t i = 1; i <= sheets.size(); ++i) {
            const std::string n = std::to_string(i);
            list.append("<sheet name=\"")
                .append(xml_escaped(sheets[i - 1].name))
                .append("\" sheetId=\"")
                .append(n)
                .append("\" r:id=\"rId")
                .append(n)
                .append("\"/>");
            if (sheets[i - 1].sheet_data)
                rels.append("<Relationship Id=\"rId")
                    .append(n)
                    .append("\" Type=\"")
                    .append(workbook_rel_ns)
                    .append("/worksheet\" Target=\"worksheets/sheet")
                    .append(n)
                    .append(".xml\"/>");
        }
        if (shared_items)
            rels += std::string("<Relationship Id=\"rIdS\" Type=\"") + workbook_rel_ns +
                    "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        add_text("xl/workbook.xml", "<workbook" + ns + " xmlns:r=\"" + workbook_rel_ns +
                                        "\"><sheets>" + list + "</sheets></workbook>");
        add_text("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
        for (std::size_t i = 1; i <= sheets.size(); ++i)
            if (sheets[i - 1].sheet_data)
                add_pieces("xl/worksheets/sheet" + std::to_string(i) + ".xml",
                           "<worksheet" + ns + "><sheetData>", std::move(sheets[i - 1].sheet_data),
                           "</sheetData></worksheet>");
        if (shared_items)
            add_pieces("xl/sharedStrings.xml", "<sst" + ns + ">", std::move(shared_items),
                       "</sst>");
        const int closed = zip_close(archive_);
        if (closed != 0)
            throw std::runtime_error(zip_strerror(archive_));
        archive_ = nullptr;
    }

private:
    void add_text(const std::string& name, const std::string& text) {
        add_pieces(name, text, [](std::string&) { return false; }, {});
    }

    void add_pieces(const std::string& name, std::string head, XmlPieces body, std::string tail) {
        zip_source_t* zip_source = stream_source(
            archive_, new PieceSource(std::move(head), std::move(body), std::move(tail)));
        if (!zip_source)
            throw std::runtime_error(zip_strerror(archive_));
        const zip_int64_t index = zip_file_add(archive_, name.c_str(), zip_source, 0);
        if (index < 0) {
            zip_source_free(zip_source);
            throw std::runtime_error(zip_strerror(archive_));
        }
        zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level_));
    }

    zip_t* archive_ = nullptr;
    int level_;
};

} // namespace tolvar::testing
