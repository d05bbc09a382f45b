#pragma once

// Makes the system's ANSI code page the core's, as the A functions that bring its text in and
// take it out speak it. Called once, at start-up.
void InstallSystemAnsiCodePage();
