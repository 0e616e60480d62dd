// files.h — archives, settings files and the file commands.
//
// Archives
//   SETSHOEBOX (data$, media$)        name the data and media archives ("" switches one off)
// Settings files (line 0 is the first line; lines 0 to 255)
//   GETFILE (file$, line, value$ or value)   the line's text into value$, "NO_FILE" /
//                                     "NO_DATA" when there is none; or its number into
//                                     value (0 for "NO_FILE" / "NO_DATA")
//   PUTFILE (file$, line, value$ or value)   sets the line to the text or the number; the
//                                     file is written back when another file is named
//                                     or the program ends
// Files, directories and programs
//   FILEREQUEST$ (open, filter$)      an open (open <> 0) or save dialog; "NO_FILE" when cancelled
//   DOESFILEEXIST (file$)             1 when the file can be read on disk
//   GETCURRENTDIR$ ()                 the current directory, '/' separators, '/' at the end
//   SETCURRENTDIR (path$)             1 on success
//   GETFILELIST (pattern$, list$[])   directories, then files matching pattern$;
//                                     returns directories * 65536 + files
//   SHELLCMD (cmd$, wait, show, code)  starts the program cmd$ names, with its
//                                     arguments; 1 when started
//   GETCOMMANDLINE$ ()                the arguments after the program's name
// Errors: 3 the settings file cannot be found, 7 a line number outside 0 to 255.
#pragma once

#include <tarnex/arrays.h>
#include <tarnex/wystr.h>

namespace __TARNEX__ {

double SETSHOEBOX(CyStr dataArchive, CyStr mediaArchive);

double GETFILE(CyStr file, double line, WyStr& value);
double GETFILE(CyStr file, double line, double& value);
double PUTFILE(CyStr file, double line, CyStr value);
double PUTFILE(CyStr file, double line, double value);

WyStr FILEREQUEST_Str(double open, CyStr filter);
double DOESFILEEXIST(CyStr file);
WyStr GETCURRENTDIR_Str();
double SETCURRENTDIR(CyStr path);
double GETFILELIST(CyStr pattern, WyStrArray& list);
double SHELLCMD(CyStr command, double wait, double show, double& exitCode);
WyStr GETCOMMANDLINE_Str();

}  // namespace __TARNEX__
