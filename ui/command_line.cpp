/*
 * Skips the program name at the start of a command line, quoted or bare, and the blanks after it,
 * returning a pointer into the same string.
 */
#include "command_line.h"

static int IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

const char *SkipProgramName(const char *commandLine)
{
    const char *p = commandLine;
    if (*p == '"')
    {
        ++p;
        while (*p != '\0' && *p != '"')
            ++p;
        // An unclosed quote makes the rest of the line the name, leaving the empty string.
        if (*p == '"')
            ++p;
    }
    else
    {
        while (*p != '\0' && !IsBlank(*p))
            ++p;
    }
    while (IsBlank(*p))
        ++p;
    return p;
}
