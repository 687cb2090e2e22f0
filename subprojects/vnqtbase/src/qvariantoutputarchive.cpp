#include "vnqtbase/qvariantoutputarchive.hpp"

#include <string_view>

namespace vnqtbase::detail {

namespace {

QVariant toVariant(QVariantWriteNodes::Node &&node)
{
    struct Convert
    {
        QVariant operator()(std::monostate) const { return {}; }
        QVariant operator()(QVariant &&value) const { return std::move(value); }
        QVariant operator()(QVariantList &&list) const { return QVariant(std::move(list)); }
        QVariant operator()(QVariantMap &&map) const { return QVariant(std::move(map)); }
    };
    return std::visit(Convert{}, std::move(node));
}

// QMap::insert copies the value it is given: a null variant is put in, which copies for
// nothing, and the value is swapped into its place.
void insertMoved(QVariantMap &map, const QString &key, QVariant &&value)
{
    map.insert(key, QVariant()).value().swap(value);
}

} // namespace

QVariantWriteNodes::QVariantWriteNodes()
{
    nodes.emplace_back(); // the root
}

QVariantWriteNodes::Node &QVariantWriteNodes::top()
{
    return nodes.back();
}

QVariantWriteNodes::Node &QVariantWriteNodes::parent()
{
    return nodes.at(nodes.size() - 2);
}

void QVariantWriteNodes::pushEmptyNode()
{
    nodes.emplace_back();
}

void QVariantWriteNodes::startValue()
{
    top() = QVariant();
}

void QVariantWriteNodes::makeTopList()
{
    top() = QVariantList();
}

void QVariantWriteNodes::makeTopMap()
{
    top() = QVariantMap();
}

bool QVariantWriteNodes::topIsMap() const
{
    return std::holds_alternative<QVariantMap>(nodes.back());
}

void QVariantWriteNodes::finishListItem()
{
    auto &list = std::get<QVariantList>(parent());
    if (!std::holds_alternative<std::monostate>(top()))
        list.append(toVariant(std::move(top())));
    nodes.pop_back();
}

void QVariantWriteNodes::finishNode()
{
    if (std::holds_alternative<std::monostate>(top())) {
        nodes.pop_back();
        return;
    }
    if (auto *map = std::get_if<QVariantMap>(&top())) {
        QVariantMap finished = std::move(*map);
        nodes.pop_back();
        top() = std::move(finished);
        return;
    }
    auto &list = std::get<QVariantList>(parent());
    list.append(toVariant(std::move(top())));
    nodes.pop_back();
}

const QString &QVariantWriteNodes::memberName(const char *name)
{
    RecentName &recent = recentNames[reinterpret_cast<std::uintptr_t>(name) % recentNames.size()];
    if (recent.pointer == name && recent.entry->first == name)
        return recent.entry->second;
    const std::string_view text(name);
    auto found = memberNames.find(text);
    if (found == memberNames.end())
        found = memberNames.emplace(std::string(text), QString::fromUtf8(name, static_cast<int>(text.size()))).first;
    recent = {name, &*found};
    return found->second;
}

void QVariantWriteNodes::finishMapEntry(const char *name)
{
    auto &map = std::get<QVariantMap>(parent());
    insertMoved(map, memberName(name), toVariant(std::move(top())));
    nodes.pop_back();
}

void QVariantWriteNodes::startMapEntry()
{
    if (!topIsMap())
        makeTopMap();
    pushEmptyNode();
}

void QVariantWriteNodes::finishValue()
{
    if (nodes.size() > 1 && std::holds_alternative<QVariantList>(parent())) {
        finishListItem();
        pushEmptyNode();
    }
}

void QVariantWriteNodes::finishCompound()
{
    if (nodes.size() <= 1 || !std::holds_alternative<QVariantList>(parent()))
        return;
    if (std::holds_alternative<QVariant>(top()) || std::holds_alternative<QVariantList>(top())) {
        finishListItem();
        pushEmptyNode();
        return;
    }
    finishNode();
    if (nodes.size() > 1 && std::holds_alternative<QVariantList>(parent())) {
        finishListItem();
        pushEmptyNode();
    }
}

void QVariantWriteNodes::saveSize(std::uint64_t size)
{
    std::get<QVariantList>(parent()).reserve(static_cast<int>(size));
}

void QVariantWriteNodes::saveValue(QVariant value)
{
    startValue();
    top() = std::move(value);
    finishValue();
}

QVariant QVariantWriteNodes::takeTop()
{
    return toVariant(std::move(top()));
}

} // namespace vnqtbase::detail
