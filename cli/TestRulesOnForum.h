#pragma once
// test-rules --forum NAME: what the plan's rules would catch on the forum
// now, read without a login and acted on in no way.

class CConsole;
class ParsedCommand;

int TestRulesOnForum(const ParsedCommand& command, CConsole& console);
