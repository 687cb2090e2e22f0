#include "scriptconversionimpl.hpp"

#include <qvariantarchivecommon.hpp>
#include <vnexception.hpp>

#include <exception>

namespace zorv::backend {

namespace detail {

ConversionException::ConversionException(const std::type_info &type) noexcept
    : name(type.name())
{
    if (*name == '*')
        ++name;
}

} // namespace detail

QString conversionErrorMessage(const detail::ConversionException &error, std::string_view function)
{
    const std::string type = vnqtbase::demangledTypeName(error.typeName());
    const std::string text =
        "Error converting script argument of type " + type + " for function \"" + std::string(function) + '"';
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QString currentExceptionMessage()
{
    try {
        throw;
    } catch (const VNexception &error) {
        return QString::fromStdString(error.what());
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

QByteArray bytesArgument(const QVariant &data)
{
    const int type = data.userType();
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList || type == QMetaType::QStringList ||
        (data.isValid() && !data.canConvert(QMetaType::QByteArray))) {
        throw detail::ConversionException(typeid(QByteArray));
    }
    return data.toByteArray();
}

template QString fromQVariant<QString>(ScriptReferencer &, const QVariant &);
template double fromQVariant<double>(ScriptReferencer &, const QVariant &);
template bool fromQVariant<bool>(ScriptReferencer &, const QVariant &);
template FileType fromQVariant<FileType>(ScriptReferencer &, const QVariant &);
template std::shared_ptr<const vngeo::d3::Assembly>
fromQVariant<std::shared_ptr<const vngeo::d3::Assembly>>(ScriptReferencer &, const QVariant &);
template std::shared_ptr<const zorv::cam::TwoDimRepresentation>
fromQVariant<std::shared_ptr<const zorv::cam::TwoDimRepresentation>>(ScriptReferencer &, const QVariant &);
template QVariant toQVariant<QByteArray>(detail::ConstReferencer &, const QByteArray &);
template QVariant toQVariant<std::shared_ptr<const vngeo::d3::Assembly>>(
    ScriptReferencer &, const std::shared_ptr<const vngeo::d3::Assembly> &);
template QVariant toQVariant<std::vector<std::shared_ptr<const vngeo::d3::Assembly>>>(
    ScriptReferencer &, const std::vector<std::shared_ptr<const vngeo::d3::Assembly>> &);
template QVariant toQVariant<OrUndefined<std::shared_ptr<const vngeo::d3::Brep>>>(
    ScriptReferencer &, const OrUndefined<std::shared_ptr<const vngeo::d3::Brep>> &);
template QVariant toQVariant<std::shared_ptr<const vnqtbase::Future<QByteArray>>>(
    ScriptReferencer &, const std::shared_ptr<const vnqtbase::Future<QByteArray>> &);

} // namespace zorv::backend
