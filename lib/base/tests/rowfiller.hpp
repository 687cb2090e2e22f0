#pragma once

// Test rows with a distinct value in every field, for any row type: an archive that
// "reads" generated values into the fields that a row's serialisation routine names.

#include "zorvbase/data/rowserialization.hpp"

#include <QString>

#include <cstdint>

namespace tablestest {

class RowFiller : public cereal::InputArchive<RowFiller, cereal::AllowEmptyClassElision>
{
public:
    explicit RowFiller(int seed)
        : cereal::InputArchive<RowFiller, cereal::AllowEmptyClassElision>(this)
        , next(seed)
    {
    }

    void fill(QString &text)
    {
        // Texts outside ASCII (two-, three- and four-byte UTF-8) and with a NUL inside.
        const int n = next++;
        if (n % 5 == 0)
            text = QString();
        else
            text = QStringLiteral("t%1-\u00e4\u20ac\U0001F600").arg(n) + QChar(u'\0') + QLatin1Char('z');
    }
    void fill(double &value) { value = next++ * -1.25 + 0.1; }
    void fill(std::int32_t &value)
    {
        const int n = next++;
        value = n % 2 == 0 ? -n : 2147483647 - n; // both signs, up to the largest value
    }
    void fill(bool &value) { value = next++ % 2 == 0; }
    void fill(zorv::ProcessType &value) { value = static_cast<zorv::ProcessType>(next++ % 57); }

private:
    int next;
};

template <typename T>
void CEREAL_LOAD_FUNCTION_NAME(RowFiller &ar, cereal::NameValuePair<T> &field)
{
    ar.fill(field.value);
}

// A row of type T with generated values in all fields of the current class version.
template <zorv::rowapi::Type T>
zorv::rowapi::Row<T> filledRow(int seed)
{
    zorv::rowapi::Row<T> row;
    RowFiller filler(seed);
    serialize(filler, row, zorv::rowapi::rowVersion(T));
    return row;
}

} // namespace tablestest
