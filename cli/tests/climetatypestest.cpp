#include "climetatypes.hpp"
#include "zorvbackend/backendmetatypes.hpp"
#include "zorvbackend/backendtypes.hpp"

#include <QMetaType>

#include <gtest/gtest.h>

namespace {

class MetaTypes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        registerCliMetaTypes();
        zorv::backend::registerMetaTypes();
    }
};

struct AliasCase
{
    const char *name;
    const char *first;
    const char *second;
};

class MetaTypeAliases : public MetaTypes, public ::testing::WithParamInterface<AliasCase>
{
};

TEST_P(MetaTypeAliases, NameTheSameType)
{
    const int first = QMetaType::type(GetParam().first);
    EXPECT_NE(first, QMetaType::UnknownType);
    EXPECT_EQ(first, QMetaType::type(GetParam().second));
}

INSTANTIATE_TEST_SUITE_P(
    Names, MetaTypeAliases,
    ::testing::Values(
        AliasCase{"StringPair", "QStringPair", "QPair<QString,QString>"},
        AliasCase{"SharedByteArray", "SharedPtrToQByteArray", "std::shared_ptr<const QByteArray>"},
        AliasCase{"Uint32", "uint32_t", "uint"},
        AliasCase{"TrailingConst", "std::shared_ptr<zorv::GraphNode const>", "std::shared_ptr<const zorv::GraphNode>"},
        AliasCase{"AssemblyConst", "std::shared_ptr<vngeo::d3::Assembly const>",
                  "std::shared_ptr<const vngeo::d3::Assembly>"},
        AliasCase{"SpacesAfterCommas", "std::tuple<zorv::GraphNodeId,QGraphicsItemGroup*>",
                  "std::tuple<zorv::GraphNodeId, QGraphicsItemGroup *>"}),
    [](const auto &info) { return info.param.name; });

TEST_F(MetaTypes, AssemblyPointerUnderItsOwnNameIsATypeOfItsOwn)
{
    EXPECT_NE(QMetaType::type("SharedPointerToAssembly"), QMetaType::UnknownType);
    EXPECT_NE(QMetaType::type("SharedPointerToAssembly"), QMetaType::type("std::shared_ptr<vngeo::d3::Assembly>"));
}

TEST_F(MetaTypes, ValuesCopyThroughTheRegistryByName)
{
    // What a queued connection does with an argument: look the type up by the name the
    // signature spells, and copy the value.
    zorv::ScriptResult result;
    result.runId = QStringLiteral("42");
    const int type = QMetaType::type("zorv::ScriptResult");
    ASSERT_NE(type, QMetaType::UnknownType);
    void *copy = QMetaType::create(type, &result);
    EXPECT_EQ(static_cast<zorv::ScriptResult *>(copy)->runId, QStringLiteral("42"));
    QMetaType::destroy(type, copy);
    for (const char *name : {"zorv::ScriptLocations", "zorv::ProgramVersion", "vnlog::Message", "QMutex*",
                             "std::optional<zorv::api::ui::WidgetResult> *"}) {
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
    }
}

} // namespace
