// The graph and node script objects through the program: results and error texts of a
// module run in a fresh engine, checked with python's JSON reader, and the call profile.

#include "processrunner.hpp"

#include "testsupport.hpp"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Gives the text as it stands inside a JSON string, so the quotes round the function's name come
// out as backslash and quote: for "sources" the end is \"sources\".
std::string conversion(const char *type, const char *function)
{
    return std::string("Error converting script argument of type ") + type + " for function \\\"" + function + "\\\"";
}

// Runs a module of tests/e2e/graphscripts and checks its result with python3.
zorvtest::ProcessResult runModule(const char *module, const std::string &expectedReturn)
{
    const auto result = zorvtest::runZorvcli({"-c", "--profile", "--script-dir",
                                              QStringLiteral(ZORV_SOURCE_DIR "/tests/e2e/graphscripts"), "-m",
                                              QString::fromLatin1(module)});
    const std::string dir = zorvtest::makeTempDir("graphscript");
    QFile out(QString::fromStdString(dir + "/out.json"));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(result.out);
    // Closing writes out the buffered bytes; the checker opens the file by name in another process
    // and could otherwise find it incomplete.
    out.close();
    // expectedReturn is raw JSON pasted in as the last member. The fixed part demands a successful
    // run, so a module has to catch the errors that it provokes and return them as data.
    const auto check = zorvtest::runProcess(
        QString::fromStdString(zorvtest::python()),
        {QStringLiteral(ZORV_SOURCE_DIR "/tests/e2e/jsoncheck.py"), out.fileName(),
         QString::fromStdString(R"({"error":"","runId":"","type":"Success","return":)" + expectedReturn + "}")});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << result.err.toStdString();
    return result;
}

// White space is required on both sides of the name, so graph.sources does not match inside a
// longer name, and escaping makes its dot a plain dot. A row "graph.sources 9 Combined time" gives
// 9; no matching row gives -1, which differs from a count of 0.
int profileCount(const QByteArray &err, const char *name)
{
    const QRegularExpression re(QStringLiteral("\\s%1\\s+(\\d+)\\s+Combined time").arg(QRegularExpression::escape(name)));
    const auto match = re.match(QString::fromUtf8(err));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

TEST(GraphScripts, EmptyGraphAndBadCalls)
{
    const std::string vertex = conversion("zorv::backend::VertexObject", "sources");
    // Six conversion failures and three invalid vertices make up the nine calls of graph.sources
    // counted below; two failures and one invalid target make up the three of
    // graph.sourceMultiplicity.
    const std::string expected = R"({"vertices":[],"userData":{},"currentUuid":"0x1","errors":[")" + vertex +
        R"(",")" + vertex + R"(",")" + vertex + R"(",")" + vertex + R"(",")" + vertex + R"(",")" + vertex +
        R"(","graph.sources(): Invalid vertex.","graph.sources(): Invalid vertex.","graph.sources(): Invalid vertex.",)"
        R"("graph.targets(): Invalid vertex.","graph.reaching(): Invalid vertex.",)"
        R"("graph.reachable(): Invalid vertex.","graph.article(): Invalid vertex.",")" +
        conversion("zorv::backend::VertexObject", "sourceMultiplicity") + R"(",")" +
        conversion("zorv::backend::VertexObject", "sourceMultiplicity") +
        R"(","graph.sourceMultiplicity(): Invalid target vertex.",")" +
        conversion("zorv::ScriptObject<void>", "serializeUndirectedConnectedComponent") + R"(",")" +
        conversion("zorv::ScriptObject<void>", "serializeUndirectedConnectedComponent") +
        R"(","graph.serializeSubGraph(): Invalid vertex.",{"ok":{}},{"ok":[]},{"ok":[]}]})";
    const auto result = runModule("graphqueries.js", expected);
    EXPECT_EQ(result.exitCode, 0);
    // Failed conversions are counted too.
    EXPECT_EQ(profileCount(result.err, "graph.sources"), 9) << result.err.toStdString();
    EXPECT_EQ(profileCount(result.err, "graph.sourceMultiplicity"), 3);
}

// The expected texts are kept beside the module, one per call.
TEST(GraphScripts, NodeBadCallsAndInvalidVertices)
{
    QFile expected(QStringLiteral(ZORV_SOURCE_DIR "/tests/e2e/graphscripts/nodequeries.json"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    // simplified() turns line breaks and runs of spaces into one space, so the file may be laid
    // out freely, but a double space inside an expected text would be lost.
    const auto result = runModule("nodequeries.js", expected.readAll().simplified().toStdString());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(profileCount(result.err, "node.nodeId"), 3) << result.err.toStdString();
    EXPECT_EQ(profileCount(result.err, "node.vertexFromNodeId"), 3);
}

} // namespace
