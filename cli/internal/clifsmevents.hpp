#pragma once

#include "returncode.hpp"

#include "zorvbackend/databasetypes.hpp"
#include "zorvbackend/scriptresult.hpp"

#include <QString>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <string>

// States of the start-up state machine. Both regions share one numbering.
enum class CliFsmState : std::uint8_t {
    Initial,
    Started,
    WaitingForDatabase,
    RunningConfiguration,
    Quitting,
    WaitingForInput,
    RunningModule,
    StartingServer,
    Finished,
    RunningInput,
    Serving,
    RunningRequest,
    TrackingBackgroundThreads,
};

[[nodiscard]] const char *cliFsmStateName(CliFsmState state);

// The machine's context record.
struct FsmContext
{
    QString databaseName;
    int backgroundThreads = 0;
    ReturnCodes returnCodes;
    // Shell: the script text entered so far that the engine found incomplete.
    QString pendingInput;
};

struct StartEvent
{
};
struct DatabaseSyncCompleteEvent
{
};
struct ClientVersionErrorEvent
{
    zorv::ClientVersionError error;
};
struct DatabaseAccessDeniedEvent
{
};
struct DatabaseInternalErrorEvent
{
};
struct DatabaseLoginRequiredEvent
{
    zorv::LoginDataRequest request;
};
struct QuitEvent
{
    ReturnCodes returnCodes;
};
struct ScriptResultEvent
{
    zorv::ScriptResult result;
};
struct InputLineEvent
{
    std::string line; // UTF-8
};
struct BackgroundThreadChangeEvent
{
    int diff = 0;
};
struct PostRequestEvent
{
    QString script;
    bool passThrough = false;
    std::optional<QString> modulePath;
    std::optional<QString> functionName;
    QVariantList args;
    bool argsNotList = false;
    std::optional<QString> runId; // the request's own run id; "serverRequest" without one
    QString refusal;              // why a request without module or function cannot be served
    bool moduleMissing = false;   // the refusal is that no such module is found
};
struct InputEndEvent
{
};
