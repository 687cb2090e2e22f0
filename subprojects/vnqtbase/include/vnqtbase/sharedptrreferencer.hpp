#pragma once

// Registry of the shared native objects handed to scripts as handles
// {"_type", "_referenceId"}. Registering an object keeps it alive until the registry is
// cleared; the id of a handle leads back to the object when a script passes it in again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vnqtbase {

template <typename... Ts>
class SharedPtrReferencer
{
public:
    template <typename T>
    static constexpr bool holds = (std::is_same_v<T, Ts> || ...);

    SharedPtrReferencer() = default;
    SharedPtrReferencer(const SharedPtrReferencer &) = delete;
    SharedPtrReferencer &operator=(const SharedPtrReferencer &) = delete;

    // The id of the object, registering it first if needed. Ids are positive, count up
    // from 1 across all types, and the same address of the same type keeps its id.
    // A null pointer is never registered and gives -1.
    template <typename T>
        requires holds<T>
    std::int64_t add(const std::shared_ptr<const T> &pointer)
    {
        if (!pointer)
            return -1;
        if (const auto known = idOf(pointer))
            return *known;
        auto &table = tableOf<T>();
        const std::int64_t id = nextId++;
        table.entries.push_back({id, pointer});
        try {
            table.byAddress.emplace(pointer.get(), id);
        } catch (...) {
            table.entries.pop_back();
            throw;
        }
        return id;
    }

    // The id under which this object (by address) is registered, if it is.
    template <typename T>
        requires holds<T>
    [[nodiscard]] std::optional<std::int64_t> idOf(const std::shared_ptr<const T> &pointer) const
    {
        const auto &table = tableOf<T>();
        const auto it = table.byAddress.find(pointer.get());
        if (it == table.byAddress.end())
            return std::nullopt;
        return it->second;
    }

    // The object registered under this id for type T, or an empty pointer.
    template <typename T>
        requires holds<T>
    [[nodiscard]] std::shared_ptr<const T> find(std::int64_t id) const
    {
        const auto &entries = tableOf<T>().entries;
        // Entries are appended with increasing ids, so each table is sorted by id.
        const auto it = std::lower_bound(entries.begin(), entries.end(), id,
                                         [](const auto &entry, std::int64_t wanted) { return entry.id < wanted; });
        if (it == entries.end() || it->id != id)
            return {};
        return it->pointer;
    }

    // Forgets every object and starts the ids at 1 again. The tables are taken out first,
    // so objects destroyed by the release already see an empty registry.
    void clear()
    {
        auto released = std::exchange(tables, {});
        nextId = 1;
        (void)released;
    }

    [[nodiscard]] std::size_t size() const
    {
        return std::apply([](const auto &...table) { return (std::size_t{0} + ... + table.entries.size()); },
                          tables);
    }

private:
    template <typename T>
    struct Entry
    {
        std::int64_t id;
        std::shared_ptr<const T> pointer;
    };

    template <typename T>
    struct Table
    {
        std::vector<Entry<T>> entries;
        std::unordered_map<const T *, std::int64_t> byAddress;
    };

    template <typename T>
    Table<T> &tableOf()
    {
        return std::get<Table<T>>(tables);
    }
    template <typename T>
    const Table<T> &tableOf() const
    {
        return std::get<Table<T>>(tables);
    }

    std::tuple<Table<Ts>...> tables;
    std::int64_t nextId = 1;
};

// Whether a referencer policy can register pointers to T (policies other than
// SharedPtrReferencer register nothing).
template <typename Referencer, typename T>
struct ReferencerHolds : std::false_type
{
};
template <typename... Ts, typename T>
struct ReferencerHolds<SharedPtrReferencer<Ts...>, T> : std::bool_constant<SharedPtrReferencer<Ts...>::template holds<T>>
{
};

} // namespace vnqtbase
