#pragma once
// `giants sim`: whole levels played headless, one JSON line per level.
//
//   giants sim [--level N] [--levels K] [--seconds S] [--seed N] [--autoplay [--novice]]
//              [--data-dir D] [--memory] --json
//
// The game scene is loaded at once (no boot wait, no service layer) with
// frames of the game's own 1/60 s. Without --autoplay the sim presses
// "start" and nothing else acts, so the giants go unopposed; after each end
// it presses "next" after a victory and "restart" after a failure. With
// --autoplay the autoplay presses them itself, as a person would, and shops
// on the gun screen before each start (--novice: a newcomer's autoplay,
// which never shops; see Autoplay.h). Either way it plays K levels
// (a level that reaches S game seconds without an end is a timeout and ends
// the run, with exit code 0). Exit 1 when the level cannot be built (the
// content errors are printed on stderr) or a screen never came up; exit 2
// for a usage error, --level beyond the level templates included. Without
// --data-dir the run keeps its progress in a fresh temporary store, so two
// runs with the same arguments and seed print the same level lines;
// --data-dir plays on (and writes to) that store. --level N starts from the
// level template N ("LevelId").
//
// Output, on stdout: per level {"level", "displayedLevel", "stage",
// "result" ("victory" | "failure" | "timeout"), for a failure "reason"
// ("trampled" | "town"), "seconds", "shots", "hits"
// (the hits that damaged a giant), "criticalHits" (of those), "hitsOnDead"
// (bullets that landed on a giant already dead), "blockedHits" (bullets that
// struck a building or a wall), "emptyShots" (shots whose ray met nothing),
// "coinsEarned", "balance", "giants": [{"name",
// "maxHealth", "health", "state", "at" [x, z]}], "buildings": [{"name",
// "health"}], "player" {"at" [x, z], "armed", "bullets"}, "standsLeft"}, with --memory
// also "rssKiB" (resident memory after the level), "pools" ({name: entries}
// of the object pool's lists) and "objects" (the scene's object count); then
// {"wallSeconds", "simulatedPerWallSecond", "levels"}. On a terminal a
// progress line goes to stderr. Bad options: exit 2 with one line.

namespace platform {
class ArgParser;
}

/// Declares the sim command's options and help on its command parser (ArgParser::Command).
void AddSimOptions(platform::ArgParser& sim);
/// Runs the sim command; returns the exit code.
int RunSimCommand(const platform::ArgParser& args);
