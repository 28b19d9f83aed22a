/*
 * ScriptRunner starts as a copy of the script folder's own functions.
 */
#include "session/script_runner.h"

#include "script/rexx_host.h"
#include "script/script_learn.h"

const ScriptRunnerTable ScriptFolderRunner = {
    RunScript, HaltScript, ScriptHalting, LearningOn, LearnStop, LearnStart, LearnKey,
};

ScriptRunnerTable ScriptRunner = ScriptFolderRunner;
