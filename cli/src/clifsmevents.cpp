/*
 * Maps a state of the program's state machine to its spelling as a string literal, which stays
 * valid for the whole run and must not be freed.
 */
#include "clifsmevents.hpp"

const char *cliFsmStateName(CliFsmState state)
{
    // Without a default label, compilers can warn of an enumerator that has no case.
    switch (state) {
    case CliFsmState::Initial:
        return "Initial";
    case CliFsmState::Started:
        return "Started";
    case CliFsmState::WaitingForDatabase:
        return "WaitingForDatabase";
    case CliFsmState::RunningConfiguration:
        return "RunningConfiguration";
    case CliFsmState::Quitting:
        return "Quitting";
    case CliFsmState::WaitingForInput:
        return "WaitingForInput";
    case CliFsmState::RunningModule:
        return "RunningModule";
    case CliFsmState::StartingServer:
        return "StartingServer";
    case CliFsmState::Finished:
        return "Finished";
    case CliFsmState::RunningInput:
        return "RunningInput";
    case CliFsmState::Serving:
        return "Serving";
    case CliFsmState::RunningRequest:
        return "RunningRequest";
    case CliFsmState::TrackingBackgroundThreads:
        return "TrackingBackgroundThreads";
    }
    // A value that no case lists gives empty text, never null.
    return "";
}
