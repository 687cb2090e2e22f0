#include "vnqtbase/qvariantinputarchive.hpp"

#include <cstring>

namespace vnqtbase::detail {

namespace {

[[noreturn]] void fail(const char *message)
{
    throw VNCerealException(message);
}

// The texts that name a key: first text, the name in double quotes, second text.
[[noreturn]] void failNamed(const char *first, const char *name, const char *second)
{
    throw VNCerealException(std::string(first) + '"' + name + '"' + second);
}

constexpr char versionKey[] = "serialization_version";
// The version of a value that carries none: all 32 bits set, never 0.
constexpr std::uint32_t missingVersion = 0xFFFFFFFFu;

} // namespace

void throwNoConversion(const std::string &type)
{
    throw VNCerealException("No conversion to " + type);
}

QVariantReadCursor::QVariantReadCursor(QVariant root, bool strict)
    : strict(strict)
{
    nodes.emplace_back(std::move(root));
}

QVariantReadCursor::Node &QVariantReadCursor::stackTop()
{
    if (nodes.empty())
        fail("Stack empty");
    return nodes.back();
}

void QVariantReadCursor::stackPop()
{
    if (nodes.empty())
        fail("Stack empty");
    nodes.pop_back();
}

void QVariantReadCursor::stackPush()
{
    auto *list = std::get_if<ListNode>(&stackTop());
    if (list == nullptr)
        fail("stackPush: Not writing to list");
    if (list->next >= list->list.size()) {
        endOfList = true;
        return;
    }
    // Non-const access detaches a list still shared with the caller's variant first.
    QVariant item = std::exchange(list->list[list->next], QVariant());
    ++list->next;
    nodes.emplace_back(std::move(item));
    endOfList = false;
}

void QVariantReadCursor::stackPush(const char *name, bool allowMissing)
{
    auto *map = std::get_if<MapNode>(&stackTop());
    if (map == nullptr)
        fail("stackPush: Not writing to map");
    const auto entry = map->map.constFind(QString::fromUtf8(name));
    if (entry == map->map.constEnd()) {
        if (!allowMissing)
            failNamed("stackPush: No name ", name, " in map");
        nodes.emplace_back(QVariant());
        return;
    }
    QVariant value = *entry; // copied before the push may move the map node
    nodes.emplace_back(std::move(value));
}

bool QVariantReadCursor::enterList()
{
    Node &top = stackTop();
    if (std::holds_alternative<ListNode>(top))
        return true;
    if (std::holds_alternative<MapNode>(top))
        return false;
    const QVariant &value = std::get<QVariant>(top);
    if (value.userType() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        top = ListNode{std::move(list), 0};
        return true;
    }
    if (value.canConvert(QMetaType::QVariantList)) {
        QVariantList list = value.toList();
        if (list.isEmpty())
            return false;
        top = ListNode{std::move(list), 0};
        return true;
    }
    return false;
}

bool QVariantReadCursor::enterMap()
{
    Node &top = stackTop();
    if (std::holds_alternative<MapNode>(top))
        return true;
    if (std::holds_alternative<ListNode>(top))
        return false;
    const QVariant &value = std::get<QVariant>(top);
    if (!value.canConvert(QMetaType::QVariantMap))
        return false;
    QVariantMap map = value.toMap();
    top = MapNode{std::move(map)};
    return true;
}

void QVariantReadCursor::nextListItem()
{
    if (nodes.size() >= 2 && std::holds_alternative<ListNode>(nodes[nodes.size() - 2])) {
        stackPop();
        stackPush();
    }
}

bool QVariantReadCursor::parentIsMap() const
{
    if (nodes.size() < 2)
        fail("Stack too small");
    return std::holds_alternative<MapNode>(nodes[nodes.size() - 2]);
}

bool QVariantReadCursor::parentIsList() const
{
    if (nodes.size() < 2)
        fail("Stack too small");
    return std::holds_alternative<ListNode>(nodes[nodes.size() - 2]);
}

void QVariantReadCursor::compoundPrologue()
{
    compoundEnteredList = enterList();
    if (compoundEnteredList)
        stackPush();
}

void QVariantReadCursor::requireEnteredList() const
{
    if (strict && !compoundEnteredList)
        fail("Error loading array: no array");
}

void QVariantReadCursor::requireListValue(const QVariant &value) const
{
    if (strict && value.userType() != QMetaType::QVariantList && value.userType() != QMetaType::QStringList)
        fail("Error loading list: no array");
}

std::uint64_t QVariantReadCursor::loadSize() const
{
    if (strict && !compoundEnteredList) {
        // Only an empty string list, which is not stepped into, is an array here.
        const auto *value = nodes.empty() ? nullptr : std::get_if<QVariant>(&nodes.back());
        if (value == nullptr || value->userType() != QMetaType::QStringList)
            fail("Error loading sequence: no array");
    }
    // A value that is no list gives an empty sequence, also where it is itself an item
    // of an enclosing list (whose item count is not this sequence's size).
    if (!compoundEnteredList || endOfList || nodes.size() < 2)
        return 0;
    const auto *list = std::get_if<ListNode>(&nodes[nodes.size() - 2]);
    return list == nullptr ? 0 : static_cast<std::uint64_t>(list->list.size());
}

void QVariantReadCursor::namedValuePrologue(const char *name, bool allowMissing)
{
    if (!enterMap())
        failNamed("Error loading NameValuePair with name ", name, ": no map");
    stackPush(name, allowMissing);
}

void QVariantReadCursor::versionPrologue(const char *name)
{
    if (!enterMap())
        failNamed("Error loading NameValuePair with name ", name, ": no map");
    const auto &map = std::get<MapNode>(nodes.back()).map;
    if (map.contains(QLatin1String(versionKey)))
        stackPush(versionKey, false);
    else
        nodes.emplace_back(QVariant(missingVersion));
}

void QVariantReadCursor::checkNamedValueParent(const char *name, const char *suffix) const
{
    if (nodes.size() < 2 || !parentIsMap())
        failNamed("Error loading NameValuePair with name ", name, suffix);
}

void QVariantReadCursor::namedValueEpilogue(const char *name)
{
    checkNamedValueParent(name, ":(epilogue) no map entry");
    stackPop();
}

QVariant &QVariantReadCursor::topValue(const char *wrongStatusMessage)
{
    auto *value = std::get_if<QVariant>(&stackTop());
    if (value == nullptr)
        fail(wrongStatusMessage);
    return *value;
}

QString QVariantReadCursor::loadQString()
{
    const QVariant &value = topValue("Error loading Qstring type: wrong status");
    if (!value.canConvert(QMetaType::QString))
        fail("No conversion to string");
    QString text = value.toString();
    nextListItem();
    return text;
}

std::string QVariantReadCursor::loadStdString()
{
    const QVariant &value = topValue("Error loading string type: wrong status");
    if (!value.canConvert(QMetaType::QString))
        fail("No conversion to string");
    const QByteArray utf8 = value.toString().toUtf8();
    std::string text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    nextListItem();
    return text;
}

QVariant QVariantReadCursor::loadVariant()
{
    QVariant value = std::move(topValue("Error loading fundamental: wrong status"));
    nextListItem();
    return value;
}

QByteArray QVariantReadCursor::loadByteArray()
{
    QByteArray bytes = topValue("Error loading QByteArray: wrong status").toByteArray();
    nextListItem();
    return bytes;
}

QVariantMap QVariantReadCursor::loadVariantMap()
{
    if (!enterMap())
        fail("Error loading QVariantMap: wrong status");
    QVariantMap map = std::move(std::get<MapNode>(nodes.back()).map);
    nextListItem();
    return map;
}

QString QVariantReadCursor::loadEnumName()
{
    const QVariant &value = topValue("Error loading VNenum: wrong status");
    if (!value.canConvert(QMetaType::QString))
        fail("Error loading VNenum: wrong type");
    return value.toString(); // a failed conversion gives the empty name
}

bool QVariantReadCursor::loadEmptyOptional()
{
    const QVariant &value = topValue("Error loading nullopt: wrong status");
    if (value.isValid() && value.userType() != QMetaType::Nullptr)
        return false;
    nextListItem();
    return true;
}

} // namespace vnqtbase::detail
