#pragma once

// The script form of documents for zorv.documentCreator: the page format, rows of items
// {type, content} and their contents, read member by member by name. Keys that a form
// does not name are ignored; a heading's and a separator's width are not read (both
// always fill the row).

#include "vncommonqt/renderers/documentgenerator.hpp"

#include <cereal/cereal.hpp>

#include <QVariant>

namespace vncommonqt::renderers {

template <typename Archive>
void load(Archive &ar, DocumentFormat &format)
{
    ar(cereal::make_nvp("orientation", format.orientation));
}

template <typename Archive>
void load(Archive &ar, DocumentTableCell &cell)
{
    ar(cereal::make_nvp("text", cell.text), cereal::make_nvp("alignment", cell.alignment));
}

template <typename Archive>
void load(Archive &ar, DocumentItemContent<DocumentItemType::paragraph> &p)
{
    ar(cereal::make_nvp("width", p.width), cereal::make_nvp("text", p.text), cereal::make_nvp("alignment", p.alignment));
}

template <typename Archive>
void load(Archive &ar, DocumentItemContent<DocumentItemType::heading> &h)
{
    ar(cereal::make_nvp("level", h.level), cereal::make_nvp("text", h.text));
}

template <typename Archive>
void load(Archive &ar, DocumentItemContent<DocumentItemType::table> &t)
{
    ar(cereal::make_nvp("width", t.width), cereal::make_nvp("columnWidths", t.columnWidths),
       cereal::make_nvp("columnHeaders", t.columnHeaders), cereal::make_nvp("rows", t.rows));
}

template <typename Archive>
void load(Archive &ar, DocumentItemContent<DocumentItemType::image> &i)
{
    ar(cereal::make_nvp("width", i.width), cereal::make_nvp("type", i.type), cereal::make_nvp("uuid", i.uuid),
       cereal::make_nvp("data", i.data), cereal::make_nvp("alignment", i.alignment));
}

template <typename Archive>
void load(Archive &ar, DocumentItemContent<DocumentItemType::barcode> &b)
{
    ar(cereal::make_nvp("width", b.width), cereal::make_nvp("text", b.text), cereal::make_nvp("alignment", b.alignment));
}

namespace detail {

// {type, content}: the type names the kind, the content is read into a fresh item of it.
template <typename Archive, std::size_t I = 0>
void loadContent(Archive &ar, DocumentItemType type, DocumentItem &item)
{
    if constexpr (I < std::variant_size_v<DocumentItem>) {
        if (static_cast<std::size_t>(type) != I) {
            loadContent<Archive, I + 1>(ar, type, item);
            return;
        }
        std::variant_alternative_t<I, DocumentItem> content;
        if constexpr (requires { load(ar, content); }) {
            ar(cereal::make_nvp("content", content));
        } else {
            // A separator or a page break: the content must be there but is not read.
            QVariant ignored;
            ar(cereal::make_nvp("content", ignored));
        }
        item = std::move(content);
    }
}

} // namespace detail

// The script archive reads a variant as one value: reading it ends with stepping on to
// the next item of the row, as every value of the archive does.
template <typename Archive>
void load(Archive &ar, DocumentItem &item)
{
    DocumentItemType type = DocumentItemType::paragraph;
    ar(cereal::make_nvp("type", type));
    detail::loadContent(ar, type, item);
    ar.nextListItem();
}

} // namespace vncommonqt::renderers
