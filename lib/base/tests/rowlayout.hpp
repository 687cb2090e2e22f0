#pragma once

// The stored layout of a row: its fields in stored order with their names and kinds at a
// class version, as the row's serialisation routine processes them. The tests compare it
// with the blob format and with the library's minimum row sizes.

#include "zorvbase/data/rowserialization.hpp"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace zorv::rowapi {

struct StoredField
{
    const char *name;
    char kind; // 'T' text, 'D' real, 'I' integer, 'P' process type, 'B' flag
};

namespace detail {

// An archive that records the fields written to it instead of their values.
class FieldRecorder : public cereal::OutputArchive<FieldRecorder, cereal::AllowEmptyClassElision>
{
public:
    FieldRecorder()
        : cereal::OutputArchive<FieldRecorder, cereal::AllowEmptyClassElision>(this)
    {
    }
    std::vector<StoredField> fields;
};

template <typename T>
constexpr char fieldKind()
{
    if constexpr (std::is_same_v<T, QString>)
        return 'T';
    else if constexpr (std::is_same_v<T, double>)
        return 'D';
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return 'I';
    else if constexpr (std::is_same_v<T, bool>)
        return 'B';
    else if constexpr (std::is_same_v<T, ProcessType>)
        return 'P';
    else
        static_assert(std::is_same_v<T, void>, "rows hold texts, reals, integers, flags and process types only");
}

template <typename T>
void CEREAL_SAVE_FUNCTION_NAME(FieldRecorder &ar, const cereal::NameValuePair<T> &field)
{
    ar.fields.push_back({field.name, fieldKind<std::remove_cvref_t<T>>()});
}

} // namespace detail

template <Type T>
[[nodiscard]] std::vector<StoredField> storedFields(std::uint32_t version)
{
    Row<T> row;
    detail::FieldRecorder recorder;
    serialize(recorder, row, version);
    return recorder.fields;
}

// Bytes of one field of a kind in a portable binary archive (for a text, its byte count
// alone).
[[nodiscard]] constexpr std::size_t storedFieldSize(char kind)
{
    switch (kind) {
    case 'T':
    case 'D':
        return 8;
    case 'I':
    case 'P':
        return 4;
    default:
        return 1;
    }
}

} // namespace zorv::rowapi
