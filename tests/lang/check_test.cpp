// The checker: the messages a user sees for each mistake it reports (source ->
// the exact rendered diagnostics), programs it must accept, and what it
// records in the tree for the emitter (what each name is, constant values,
// the order of the DATA).
#include <gtest/gtest.h>
#include <tarnex/tarnex.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "front/commands.h"
#include "lang_support.h"

namespace {

using langtest::AnalyseSources;
using langtest::Files;
using langtest::Messages;
using tbas::Expr;
using tbas::Kind;
using tbas::Resolved;
using tbas::Stmt;
using tbas::SymbolKind;

// Wraps one program text as a file list whose single file is main.tbas. That name is why the
// expected messages below start with `main.tbas:`. Rows and tests that need an INCLUDE spell out
// their list of files themselves, with main.tbas first.
Files Main(const char* text) {
    return {{"main.tbas", text}};
}

struct MessageRow {
    const char* name;
    Files files;
    const char* expected;  // "" : accepted without a message
};

// One row per mistake (and warning), then rows of programs that are fine,
// then rows that show one mistake gives one message.
const MessageRow kMessages[] = {
    {"a command cannot be declared", Main(R"tb(FUNCTION PRINT()
ENDFUNCTION
)tb"),
     R"tb(main.tbas:1:10: error: PRINT is a command and cannot be declared
FUNCTION PRINT()
         ^~~~~
)tb"},
    {"a named constant cannot be declared", Main(R"tb(GLOBAL key_escape
)tb"),
     R"tb(main.tbas:1:8: error: key_escape is a named constant and cannot be declared
GLOBAL key_escape
       ^~~~~~~~~~
)tb"},
    {"a builtin cannot be declared", Main(R"tb(GLOBAL val
)tb"),
     R"tb(main.tbas:1:8: error: val is a function of the language and cannot be declared
GLOBAL val
       ^~~
)tb"},
    {"a name declared twice", Main(R"tb(GLOBAL ply_x
GLOBAL ply_y, ply_x
)tb"),
     R"tb(main.tbas:2:15: error: ply_x is already declared
GLOBAL ply_y, ply_x
              ^~~~~
main.tbas:1:8: note: ply_x declared here
)tb"},
    {"a local declared twice, in an inner block", Main(R"tb(FUNCTION f()
  LOCAL n
  IF n THEN
    LOCAL n
  ENDIF
ENDFUNCTION
)tb"),
     R"tb(main.tbas:4:11: error: n is already declared
    LOCAL n
          ^
main.tbas:2:9: note: n declared here
)tb"},
    {"a local may not hide a function", Main(R"tb(FUNCTION speed()
ENDFUNCTION
FUNCTION g()
  LOCAL speed
  RETURN speed
ENDFUNCTION
)tb"),
     R"tb(main.tbas:4:9: error: speed is already declared
  LOCAL speed
        ^~~~~
main.tbas:1:10: note: speed declared here
)tb"},
    {"two parameters of one name", Main(R"tb(FUNCTION f(a, A)
ENDFUNCTION
)tb"),
     R"tb(main.tbas:1:15: error: A is already declared
FUNCTION f(a, A)
              ^
main.tbas:1:12: note: a declared here
)tb"},
    {"undeclared, with the closest name", Main(R"tb(GLOBAL ply_vel
ply_vel = ply_vek + 1
)tb"),
     R"tb(main.tbas:2:11: error: ply_vek is not declared
ply_vel = ply_vek + 1
          ^~~~~~~
help: did you mean `ply_vel`?
)tb"},
    {"undeclared, nothing close", Main(R"tb(score = 1
)tb"),
     R"tb(main.tbas:1:1: error: score is not declared
score = 1
^~~~~
help: declare it first: `LOCAL score` or `GLOBAL score`
)tb"},
    {"undeclared call, nothing close", Main(R"tb(PRINT zorp(1), 0, 0
)tb"),
     R"tb(main.tbas:1:7: error: zorp is not declared
PRINT zorp(1), 0, 0
      ^~~~
help: declare it first: an array with `GLOBAL zorp(n)`, or a function with `FUNCTION zorp(...)`
)tb"},
    {"undeclared command, with the closest command", Main(R"tb(SHOWSCREN
)tb"),
     R"tb(main.tbas:1:1: error: SHOWSCREN is not declared
SHOWSCREN
^~~~~~~~~
help: did you mean `SHOWSCREEN`?
)tb"},
    {"undeclared array prefers an array", Main(R"tb(GLOBAL ply_pos(4), ply_pot
ply_pos(0) = ply_pus(1)
)tb"),
     R"tb(main.tbas:2:14: error: ply_pus is not declared
ply_pos(0) = ply_pus(1)
             ^~~~~~~
help: did you mean `ply_pos`?
)tb"},
    {"a local is visible from its line on", Main(R"tb(x = 1
LOCAL x
x = 2
)tb"),
     R"tb(main.tbas:1:1: error: x is not declared
x = 1
^
help: declare it first: `LOCAL x` or `GLOBAL x`
)tb"},
    {"a CONST inside a function is visible only there", Main(R"tb(FUNCTION f()
  CONST k = 2
  RETURN k
ENDFUNCTION
PRINT k, 0, 0
)tb"),
     R"tb(main.tbas:5:7: error: k is not declared
PRINT k, 0, 0
      ^
help: declare it first: `LOCAL k` or `GLOBAL k`
)tb"},
    {"a TYPE is not a value", Main(R"tb(TYPE Vec
  x
ENDTYPE
PRINT Vec, 0, 0
)tb"),
     R"tb(main.tbas:4:7: error: Vec is a TYPE, not a value
PRINT Vec, 0, 0
      ^~~
main.tbas:1:6: note: Vec declared here
)tb"},
    {"undeclared TYPE", Main(R"tb(TYPE Vec
  x
ENDTYPE
GLOBAL p AS Vex
)tb"),
     R"tb(main.tbas:4:13: error: Vex is not declared
GLOBAL p AS Vex
            ^~~
help: did you mean `Vec`?
)tb"},
    {"a TYPE that contains itself", Main(R"tb(TYPE Node
  value
  link AS Node
ENDTYPE
)tb"),
     R"tb(main.tbas:3:3: error: Node contains itself
  link AS Node
  ^~~~
help: a record holds its fields by value: keep an index into an array instead
)tb"},
    {"a field declared twice", Main(R"tb(TYPE Vec
  x, y, X
ENDTYPE
)tb"),
     R"tb(main.tbas:2:9: error: X is already a field of Vec
  x, y, X
        ^
main.tbas:2:3: note: x declared here
)tb"},
    {"wrong number of indices", Main(R"tb(GLOBAL ply_pos(,)
IF ply_pos(1) > 0 THEN END
)tb"),
     R"tb(main.tbas:2:4: error: ply_pos has 2 dimensions, 1 index given
IF ply_pos(1) > 0 THEN END
   ^~~~~~~~~~
main.tbas:1:8: note: ply_pos declared here
)tb"},
    {"an index of text", Main(R"tb(GLOBAL a(3)
a("1") = 2
)tb"),
     R"tb(main.tbas:2:3: error: an index must be a number, not text
a("1") = 2
  ^~~
help: `VAL(t$)` gives the number value of a text
)tb"},
    {"DIM with the wrong number of sizes", Main(R"tb(GLOBAL a(,)
DIM a(4)
)tb"),
     R"tb(main.tbas:2:5: error: a has 2 dimensions, DIM gives 1 size
DIM a(4)
    ^
main.tbas:1:8: note: a declared here
)tb"},
    {"DIM of a number", Main(R"tb(GLOBAL a
DIM a(4)
)tb"),
     R"tb(main.tbas:2:5: error: DIM sizes an array, and a is a number
DIM a(4)
    ^
main.tbas:1:8: note: a declared here
)tb"},
    {"a whole array as a value", Main(R"tb(GLOBAL a(3)
PRINT a + 1, 0, 0
)tb"),
     R"tb(main.tbas:2:7: error: a is an array, not a value
PRINT a + 1, 0, 0
      ^
help: an element is `a(i)`
)tb"},
    {"a whole array assigned", Main(R"tb(GLOBAL a(3), b(3)
a = b
)tb"),
     R"tb(main.tbas:2:1: error: a is an array and cannot be assigned
a = b
^
help: assign its elements, `a(i) = ...`, or DIM it anew
)tb"},
    {"a number indexed", Main(R"tb(GLOBAL n
n(1) = 2
)tb"),
     R"tb(main.tbas:2:1: error: n is a number, not an array or a function
n(1) = 2
^
main.tbas:1:8: note: n declared here
)tb"},
    {"an array of records", Main(R"tb(TYPE Vec
  x, y
ENDTYPE
GLOBAL ships(8) AS Vec
)tb"),
     R"tb(main.tbas:4:17: error: arrays of records are not part of Tarnex BASIC
GLOBAL ships(8) AS Vec
                ^~
help: keep one array for each field of the record
)tb"},
    {"an integer type", Main(R"tb(FUNCTION f(n AS INTEGER)
ENDFUNCTION
)tb"),
     R"tb(main.tbas:1:17: error: integer types are not part of Tarnex BASIC
FUNCTION f(n AS INTEGER)
                ^~~~~~~
help: every number is a double: leave out `AS INTEGER`
)tb"},
    {"a variable named as a TYPE", Main(R"tb(GLOBAL Vec
LOCAL p AS Vec
)tb"),
     R"tb(main.tbas:2:12: error: Vec is not a TYPE
LOCAL p AS Vec
           ^~~
main.tbas:1:8: note: Vec declared here
)tb"},
    {"arithmetic on text", Main(R"tb(LOCAL a$ = "x"
PRINT a$ * 2, 0, 0
)tb"),
     R"tb(main.tbas:2:10: error: '*' cannot be used on text
PRINT a$ * 2, 0, 0
         ^
help: only `+` works on text (it joins); `VAL(t$)` gives the number value of a text
)tb"},
    {"negative text", Main(R"tb(LOCAL a$ = "x"
PRINT -a$, 0, 0
)tb"),
     R"tb(main.tbas:2:7: error: '-' needs a number, not text
PRINT -a$, 0, 0
      ^
help: `VAL(t$)` gives the number value of a text
)tb"},
    {"text compared with a number", Main(R"tb(LOCAL a$
IF a$ = 3 THEN END
)tb"),
     R"tb(main.tbas:2:7: error: cannot compare text with a number
IF a$ = 3 THEN END
      ^
help: `VAL(t$)` gives the number value of a text, `STR$(n)` the text form of a number
)tb"},
    {"a number assigned to text", Main(R"tb(LOCAL a$
a$ = 3
)tb"),
     R"tb(main.tbas:2:1: error: cannot assign a number to a$, which is text
a$ = 3
^~
help: `STR$(n)` gives the text form of a number
)tb"},
    {"text assigned to a number", Main(R"tb(LOCAL n
n = "3"
)tb"),
     R"tb(main.tbas:2:1: error: cannot assign text to n, which is a number
n = "3"
^
help: `VAL(t$)` gives the number value of a text
)tb"},
    {"text for a number parameter", Main(R"tb(FUNCTION f(n)
ENDFUNCTION
f("x")
)tb"),
     R"tb(main.tbas:3:3: error: argument 1 of f must be a number, not text
f("x")
  ^~~
help: `VAL(t$)` gives the number value of a text
)tb"},
    {"RETURN of text from a number function", Main(R"tb(FUNCTION f()
  RETURN "x"
ENDFUNCTION
)tb"),
     R"tb(main.tbas:2:10: error: f gives a number: RETURN cannot give text
  RETURN "x"
         ^~~
help: `VAL(t$)` gives the number value of a text
)tb"},
    {"RETURN of a number from a text function", Main(R"tb(FUNCTION f$()
  RETURN 1
ENDFUNCTION
)tb"),
     R"tb(main.tbas:2:10: error: f$ gives text: RETURN cannot give a number
  RETURN 1
         ^
help: `STR$(n)` gives the text form of a number
)tb"},
    {"text as an IF condition", Main(R"tb(LOCAL a$
IF a$ THEN END
)tb"),
     R"tb(main.tbas:2:4: error: a condition must be a number, not text
IF a$ THEN END
   ^~
help: compare it: `t$ <> ""`
)tb"},
    {"text as an ELSEIF condition", Main(R"tb(LOCAL a$, n
IF n THEN
ELSEIF a$ THEN
ENDIF
)tb"),
     R"tb(main.tbas:3:8: error: a condition must be a number, not text
ELSEIF a$ THEN
       ^~
help: compare it: `t$ <> ""`
)tb"},
    {"text as a WHILE condition", Main(R"tb(LOCAL a$
WHILE a$
WEND
)tb"),
     R"tb(main.tbas:2:7: error: a condition must be a number, not text
WHILE a$
      ^~
help: compare it: `t$ <> ""`
)tb"},
    {"text as an UNTIL condition", Main(R"tb(LOCAL a$
REPEAT
UNTIL a$
)tb"),
     R"tb(main.tbas:3:7: error: a condition must be a number, not text
UNTIL a$
      ^~
help: compare it: `t$ <> ""`
)tb"},
    {"text under NOT", Main(R"tb(LOCAL a$
IF NOT a$ THEN END
)tb"),
     R"tb(main.tbas:2:8: error: a condition must be a number, not text
IF NOT a$ THEN END
       ^~
help: compare it: `t$ <> ""`
)tb"},
    {"text under AND", Main(R"tb(LOCAL a$, n
IF n AND a$ THEN END
)tb"),
     R"tb(main.tbas:2:10: error: a condition must be a number, not text
IF n AND a$ THEN END
         ^~
help: compare it: `t$ <> ""`
)tb"},
    {"a field that does not exist", Main(R"tb(TYPE Vec
  x, y
ENDTYPE
LOCAL p AS Vec
p.yy = 1
)tb"),
     R"tb(main.tbas:5:3: error: Vec has no field yy
p.yy = 1
  ^~
main.tbas:1:6: note: Vec declared here
)tb"},
    {"a field of a number", Main(R"tb(LOCAL n
n.x = 1
)tb"),
     R"tb(main.tbas:2:3: error: n is a number: it has no field x
n.x = 1
  ^
)tb"},
    {"a record from a record of another TYPE", Main(R"tb(TYPE Vec
  x
ENDTYPE
TYPE Pos
  x
ENDTYPE
LOCAL v AS Vec, p AS Pos
v = p
)tb"),
     R"tb(main.tbas:8:1: error: cannot assign a Pos record to v, which is a Vec record
v = p
^
)tb"},
    {"a record from a number", Main(R"tb(TYPE Vec
  x
ENDTYPE
LOCAL v AS Vec
v = 1
)tb"),
     R"tb(main.tbas:5:1: error: cannot assign a number to v, which is a Vec record
v = 1
^
help: assign its fields: `v.field = ...`
)tb"},
    {"a void command as a value", Main(R"tb(LOCAL n = SHOWSCREEN()
)tb"),
     R"tb(main.tbas:1:11: error: SHOWSCREEN gives no value
LOCAL n = SHOWSCREEN()
          ^~~~~~~~~~~~
)tb"},
    {"a command's argument count", Main(R"tb(PRINT "a", 1
)tb"),
     R"tb(main.tbas:1:1: error: PRINT takes 3 arguments, 2 given
PRINT "a", 1
^~~~~
help: usage: `PRINT (text or number, x, y)`
)tb"},
    {"a command's receiving argument", Main(R"tb(LOCAL h
GETSCREENSIZE 640, h
)tb"),
     R"tb(main.tbas:2:15: error: argument 1 of GETSCREENSIZE must be a variable: it receives the width
GETSCREENSIZE 640, h
              ^~~
)tb"},
    {"a command's argument kind", Main(R"tb(PRINT MID$(3, 1, 1), 0, 0
)tb"),
     R"tb(main.tbas:1:12: error: argument 1 of MID$ must be text, not a number
PRINT MID$(3, 1, 1), 0, 0
           ^
help: `STR$(n)` gives the text form of a number
)tb"},
    {"no overload for the kinds given", Main(R"tb(TYPE Vec
  x
ENDTYPE
LOCAL v AS Vec
PRINT v, 0, 0
)tb"),
     R"tb(main.tbas:5:1: error: no form of PRINT takes (a Vec record, a number, a number)
PRINT v, 0, 0
^~~~~
help: usage: `PRINT (text or number, x, y)`
)tb"},
    {"a number for an array parameter", Main(R"tb(PRINT BOUNDS(3, 1), 0, 0
)tb"),
     R"tb(main.tbas:1:7: error: no form of BOUNDS takes (a number, a number)
PRINT BOUNDS(3, 1), 0, 0
      ^~~~~~
help: usage: `BOUNDS (a, dim)`
)tb"},
    {"VAL of a number", Main(R"tb(PRINT VAL(3), 0, 0
)tb"),
     R"tb(main.tbas:1:11: error: argument 1 of VAL must be text, not a number
PRINT VAL(3), 0, 0
          ^
help: it is a number already
)tb"},
    {"STR$ without its argument", Main(R"tb(PRINT STR$(), 0, 0
)tb"),
     R"tb(main.tbas:1:7: error: STR$ takes 1 argument, 0 given
PRINT STR$(), 0, 0
      ^~~~~~
help: write `STR$(n)`
)tb"},
    {"a named constant called", Main(R"tb(PRINT KEY_ESCAPE(1), 0, 0
)tb"),
     R"tb(main.tbas:1:7: error: KEY_ESCAPE is a named constant, not a function
PRINT KEY_ESCAPE(1), 0, 0
      ^~~~~~~~~~
)tb"},
    {"a variable as a statement", Main(R"tb(LOCAL n
n
)tb"),
     R"tb(main.tbas:2:1: error: n is a number, not a command or a function
n
^
help: to give it a value, write `n = ...`
)tb"},
    {"a named constant assigned", Main(R"tb(KEY_ESCAPE = 2
)tb"),
     R"tb(main.tbas:1:1: error: KEY_ESCAPE is a named constant and cannot be assigned
KEY_ESCAPE = 2
^~~~~~~~~~
)tb"},
    {"a function's argument count", Main(R"tb(FUNCTION f(a, b)
ENDFUNCTION
f(1)
)tb"),
     R"tb(main.tbas:3:1: error: f takes 2 arguments, 1 given
f(1)
^~~~
main.tbas:1:10: note: f declared here
)tb"},
    {"a BYREF argument that is no variable", Main(R"tb(FUNCTION f(BYREF a)
ENDFUNCTION
f(1 + 2)
)tb"),
     R"tb(main.tbas:3:3: error: argument 1 of f must be a variable: BYREF a receives a value
f(1 + 2)
  ^~~~~
main.tbas:1:18: note: a declared here
)tb"},
    {"an array argument of the wrong rank", Main(R"tb(FUNCTION f(t(,))
ENDFUNCTION
GLOBAL a(3)
f(a)
)tb"),
     R"tb(main.tbas:4:3: error: argument 1 of f must be an array of numbers of 2 dimensions, not an array of numbers of 1 dimension
f(a)
  ^
main.tbas:1:12: note: t declared here
)tb"},
    {"a record argument of another TYPE", Main(R"tb(TYPE Vec
  x
ENDTYPE
TYPE Pos
  x
ENDTYPE
FUNCTION f(v AS Vec)
ENDFUNCTION
LOCAL p AS Pos
f(p)
)tb"),
     R"tb(main.tbas:10:3: error: argument 1 of f must be a Vec record, not a Pos record
f(p)
  ^
main.tbas:7:12: note: v declared here
)tb"},
    {"a function assigned", Main(R"tb(FUNCTION f()
ENDFUNCTION
f = 1
)tb"),
     R"tb(main.tbas:3:1: error: f is a FUNCTION and cannot be assigned
f = 1
^
main.tbas:1:10: note: f declared here
help: a FUNCTION gives its value with `RETURN value`
)tb"},
    {"RETURN outside a function", Main(R"tb(RETURN 1
)tb"),
     R"tb(main.tbas:1:1: error: 'RETURN' outside a function
RETURN 1
^~~~~~
help: `END` ends the program
)tb"},
    {"BREAK outside a loop", Main(R"tb(BREAK
)tb"),
     R"tb(main.tbas:1:1: error: 'BREAK' outside a loop
BREAK
^~~~~
)tb"},
    {"CONTINUE outside a loop", Main(R"tb(FUNCTION f()
  CONTINUE
ENDFUNCTION
)tb"),
     R"tb(main.tbas:2:3: error: 'CONTINUE' outside a loop
  CONTINUE
  ^~~~~~~~
)tb"},
    {"BREAK in a SELECT with no loop around it", Main(R"tb(LOCAL n
SELECT n
CASE 1
  BREAK
ENDSELECT
)tb"),
     R"tb(main.tbas:4:3: error: 'BREAK' outside a loop
  BREAK
  ^~~~~
help: 'BREAK' in a SELECT leaves the loop around it, and this SELECT has none
)tb"},
    {"an undeclared text FOR variable", Main(R"tb(FOR i$ = 1 TO 3
NEXT
)tb"),
     R"tb(main.tbas:1:5: error: a FOR variable is a number, and i$ is text
FOR i$ = 1 TO 3
    ^~
)tb"},
    {"a declared text FOR variable", Main(R"tb(LOCAL i$
FOR i$ = 1 TO 3
NEXT
)tb"),
     R"tb(main.tbas:2:5: error: a FOR variable is a number, and i$ is text
FOR i$ = 1 TO 3
    ^~
main.tbas:1:7: note: i$ declared here
)tb"},
    {"a CONST as FOR variable", Main(R"tb(CONST k = 1
FOR k = 1 TO 3
NEXT
)tb"),
     R"tb(main.tbas:2:5: error: a FOR variable is a number, and k is a constant
FOR k = 1 TO 3
    ^
main.tbas:1:7: note: k declared here
)tb"},
    {"a constant STEP 0", Main(R"tb(CONST none = 0
FOR i = 1 TO 3 STEP none * 2
NEXT
)tb"),
     R"tb(main.tbas:2:21: error: a FOR loop with 'STEP' 0 never ends
FOR i = 1 TO 3 STEP none * 2
                    ^~~~~~~~
help: use a WHILE loop to repeat without counting
)tb"},
    {"a FOR bound of text", Main(R"tb(FOR i = 1 TO "3"
NEXT
)tb"),
     R"tb(main.tbas:1:14: error: the end of a FOR loop must be a number, not text
FOR i = 1 TO "3"
             ^~~
help: `VAL(t$)` gives the number value of a text
)tb"},
    {"CASE values of the wrong kind", Main(R"tb(LOCAL t$
SELECT t$
CASE 1
CASE "a" TO 3
ENDSELECT
)tb"),
     R"tb(main.tbas:3:6: error: this CASE value is a number, but the SELECT value is text
CASE 1
     ^
help: `STR$(n)` gives the text form of a number
main.tbas:4:13: error: this CASE value is a number, but the SELECT value is text
CASE "a" TO 3
            ^
help: `STR$(n)` gives the text form of a number
)tb"},
    {"a CONST that is not constant", Main(R"tb(GLOBAL n
CONST k = 2 * n + 1
)tb"),
     R"tb(main.tbas:2:15: error: the value of CONST k is not a constant
CONST k = 2 * n + 1
              ^
help: a constant holds only literals, CONSTs, named constants such as KEY_ESCAPE, and operators
)tb"},
    {"a GLOBAL initialiser that is not constant", Main(R"tb(FUNCTION f()
ENDFUNCTION
GLOBAL n = f()
)tb"),
     R"tb(main.tbas:3:12: error: the initial value of GLOBAL n is not a constant
GLOBAL n = f()
           ^~~
help: a constant holds only literals, CONSTs, named constants such as KEY_ESCAPE, and operators
help: give it its value in the program: `n = ...`
)tb"},
    {"a GLOBAL size that is not constant", Main(R"tb(GLOBAL n
GLOBAL a(n)
)tb"),
     R"tb(main.tbas:2:10: error: the size of GLOBAL a is not a constant
GLOBAL a(n)
         ^
help: declare it `GLOBAL a()` and DIM it in the program
)tb"},
    {"a DATA item that is not constant", Main(R"tb(GLOBAL n
DATA 1, n
)tb"),
     R"tb(main.tbas:2:9: error: a DATA item must be a constant
DATA 1, n
        ^
help: a constant holds only literals, CONSTs, named constants such as KEY_ESCAPE, and operators
)tb"},
    {"CONSTs defined by each other", Main(R"tb(CONST a = b + 1, b = a
)tb"),
     R"tb(main.tbas:1:7: error: a is defined by itself
CONST a = b + 1, b = a
      ^
)tb"},
    {"a text CONST of a number", Main(R"tb(CONST k$ = 3
)tb"),
     R"tb(main.tbas:1:12: error: cannot assign a number to k$, which is text
CONST k$ = 3
           ^
help: `STR$(n)` gives the text form of a number
)tb"},
    {"an unknown setting", Main(R"tb(SETTING COLOUR = 3
)tb"),
     R"tb(main.tbas:1:9: error: COLOUR is not a setting
SETTING COLOUR = 3
        ^~~~~~
help: the settings are TITLE, WIDTH, HEIGHT, FULLSCREEN, FRAMERATE and MOUSE
)tb"},
    {"the DEBUG setting", Main(R"tb(SETTING DEBUG = 1
)tb"),
     R"tb(main.tbas:1:9: error: DEBUG follows the build mode: development builds have it, --release builds do not
SETTING DEBUG = 1
        ^~~~~
)tb"},
    {"a setting given twice", Main(R"tb(SETTING WIDTH = 800
SETTING WIDTH = 640
)tb"),
     R"tb(main.tbas:2:9: error: WIDTH is set twice
SETTING WIDTH = 640
        ^~~~~
main.tbas:1:9: note: WIDTH set here
)tb"},
    {"a setting of the wrong kind", Main(R"tb(SETTING TITLE = 3
)tb"),
     R"tb(main.tbas:1:17: error: TITLE must be text, not a number
SETTING TITLE = 3
                ^
help: `STR$(n)` gives the text form of a number
)tb"},
    {"a setting that is not constant", Main(R"tb(GLOBAL w
SETTING WIDTH = w
)tb"),
     R"tb(main.tbas:2:17: error: the value of SETTING WIDTH is not a constant
SETTING WIDTH = w
                ^
help: a constant holds only literals, CONSTs, named constants such as KEY_ESCAPE, and operators
)tb"},
    {"a setting in an included file",
     {{"main.tbas", R"tb(INCLUDE "lib.tbas"
)tb"},
      {"lib.tbas", R"tb(SETTING WIDTH = 800
)tb"}},
     R"tb(lib.tbas:1:1: error: SETTING belongs in the main file
SETTING WIDTH = 800
^~~~~~~
help: move it into the main file
)tb"},
    {"a statement in an included file",
     {{"main.tbas", R"tb(INCLUDE "lib.tbas"
)tb"},
      {"lib.tbas", R"tb(GLOBAL n
n = 1
)tb"}},
     R"tb(lib.tbas:2:1: error: an included file holds declarations only, not statements
n = 1
^
help: move this into a FUNCTION, or into the main file's program
)tb"},
    {"RESTORE of an undeclared label", Main(R"tb(LABEL levels
RESTORE level
)tb"),
     R"tb(main.tbas:2:9: error: level is not declared
RESTORE level
        ^~~~~
help: did you mean `levels`?
)tb"},
    {"RESTORE of a variable", Main(R"tb(GLOBAL levels
RESTORE levels
)tb"),
     R"tb(main.tbas:2:9: error: RESTORE needs a LABEL, and levels is a number
RESTORE levels
        ^~~~~~
main.tbas:1:8: note: levels declared here
)tb"},
    {"READ into a constant", Main(R"tb(CONST k = 1
READ k
)tb"),
     R"tb(main.tbas:2:6: error: k is a constant and cannot be assigned
READ k
     ^
main.tbas:1:7: note: k declared here
)tb"},
    {"an unused local", Main(R"tb(FUNCTION f()
  LOCAL unused, n
  RETURN n
ENDFUNCTION
)tb"),
     R"tb(main.tbas:2:9: warning: local unused is never used
  LOCAL unused, n
        ^~~~~~
)tb"},
    {"an unused local of the main program", Main(R"tb(LOCAL shown, hidden
PRINT shown, 0, 0
)tb"),
     R"tb(main.tbas:1:14: warning: local hidden is never used
LOCAL shown, hidden
             ^~~~~~
)tb"},
    {"a LOCAL or parameter hides a GLOBAL", Main(R"tb(GLOBAL n$
FUNCTION f(n)
  RETURN n + 1
ENDFUNCTION
FUNCTION g()
  LOCAL n = 2
  RETURN n
ENDFUNCTION
n$ = "x"
)tb"),
     ""},
    {"a function called before its definition", Main(R"tb(PRINT f$(2), 0, 0
FUNCTION f$(n)
  RETURN "Run " + n
ENDFUNCTION
)tb"),
     ""},
    {"a function of an included file",
     {{"main.tbas", R"tb(PRINT Speed(2) + SPEED_UNIT, 0, 0
INCLUDE "lib/util.tbas"
)tb"},
      {"lib/util.tbas", R"tb(FUNCTION Speed(n)
  RETURN n * SPEED_UNIT
ENDFUNCTION
CONST SPEED_UNIT = 4
)tb"}},
     ""},
    {"zero-argument commands and functions", Main(R"tb(FUNCTION f()
ENDFUNCTION
LOCAL t = GETTIMER
t = t + GETTIMER() + f + f()
)tb"),
     ""},
    {"joins, comparisons and records", Main(R"tb(TYPE Vec
  x, tag$
ENDTYPE
LOCAL a AS Vec, b AS Vec
a.tag$ = "Run " + 3
b = a
IF b.tag$ < "S" AND 3 + "x" = "3x" THEN b.x = LEN(b.tag$)
)tb"),
     ""},
    {"BREAK in a SELECT inside a loop", Main(R"tb(WHILE TRUE
  SELECT GETTIMER
  CASE 1 TO 3
    BREAK
  DEFAULT
    CONTINUE
  ENDSELECT
WEND
)tb"),
     ""},
    {"arguments that receive values", Main(R"tb(TYPE Vec
  x
ENDTYPE
GLOBAL w, h(2), v AS Vec
FUNCTION Swap(BYREF a, BYREF b, p AS Vec, t())
ENDFUNCTION
GETSCREENSIZE w, h(1)
GETSCREENSIZE v.x, (w)
Swap(w, h(0), v, h)
)tb"),
     ""},
    {"an undeclared name used three times gives one message in each function",
     Main(R"tb(FUNCTION f()
  RETURN ply_q + ply_q * ply_q
ENDFUNCTION
FUNCTION g()
  RETURN ply_q
ENDFUNCTION
)tb"),
     R"tb(main.tbas:2:10: error: ply_q is not declared
  RETURN ply_q + ply_q * ply_q
         ^~~~~
help: declare it first: `LOCAL ply_q` or `GLOBAL ply_q`
main.tbas:5:10: error: ply_q is not declared
  RETURN ply_q
         ^~~~~
help: declare it first: `LOCAL ply_q` or `GLOBAL ply_q`
)tb"},
    {"a parameter refused as a function's name is what the body's uses mean",
     Main(R"tb(FUNCTION Jump(jump)
  IF jump > 0 THEN RETURN Jump(jump - 1)
  jump = jump * 2
  RETURN jump
ENDFUNCTION
)tb"),
     R"tb(main.tbas:1:15: error: jump is already declared
FUNCTION Jump(jump)
              ^~~~
main.tbas:1:10: note: Jump declared here
)tb"},
    {"a local refused as a function's name, and its own type mistake",
     Main(R"tb(FUNCTION Speed(a, b)
ENDFUNCTION
LOCAL speed = 2
speed = speed + Speed(1, 2)
LOCAL t$ = speed
)tb"),
     R"tb(main.tbas:3:7: error: speed is already declared
LOCAL speed = 2
      ^~~~~
main.tbas:1:10: note: Speed declared here
main.tbas:5:12: error: cannot assign a number to t$, which is text
LOCAL t$ = speed
           ^~~~~
help: `STR$(n)` gives the text form of a number
)tb"},
    {"a parameter refused as a command: its uses are quiet, the command still works",
     Main(R"tb(FUNCTION F(len, key_escape)
  len = len + key_escape
  DIM len(2)
  RETURN len + LEN("ab")
ENDFUNCTION
)tb"),
     R"tb(main.tbas:1:12: error: len is a command and cannot be declared
FUNCTION F(len, key_escape)
           ^~~
main.tbas:1:17: error: key_escape is a named constant and cannot be declared
FUNCTION F(len, key_escape)
                ^~~~~~~~~~
)tb"},
    {"two independent mistakes give two messages", Main(R"tb(LOCAL a$
a$ = 1
IF a$ + 1 THEN END
)tb"),
     R"tb(main.tbas:2:1: error: cannot assign a number to a$, which is text
a$ = 1
^~
help: `STR$(n)` gives the text form of a number
main.tbas:3:4: error: a condition must be a number, not text
IF a$ + 1 THEN END
   ^~~~~~
help: compare it: `t$ <> ""`
)tb"},
    {"an operand already reported gives nothing more", Main(R"tb(LOCAL a$ = ply_q * 2 + "x"
IF ply_q(1) THEN END
)tb"),
     R"tb(main.tbas:1:12: error: ply_q is not declared
LOCAL a$ = ply_q * 2 + "x"
           ^~~~~
help: declare it first: `LOCAL ply_q` or `GLOBAL ply_q`
)tb"},
    {"a line label", Main(R"tb(start:
  SHOWSCREEN
)tb"),
     R"tb(main.tbas:1:1: error: line labels are not part of Tarnex BASIC
start:
^~~~~
help: use a loop, IF or a FUNCTION instead of jumping to a label
)tb"},
    {"a misspelt command before ':' is no label", Main(R"tb(SHOWSCREN: SHOWSCREEN
)tb"),
     R"tb(main.tbas:1:1: error: SHOWSCREN is not declared
SHOWSCREN: SHOWSCREEN
^~~~~~~~~
help: did you mean `SHOWSCREEN`?
)tb"},
    {"calls without arguments before ':'", Main(R"tb(FUNCTION Init()
ENDFUNCTION
Init: SHOWSCREEN : Init
  SHOWSCREEN: Init()
)tb"),
     ""},
    {"no warning about unused locals after the parser's mistake", Main(R"tb(LOCAL a, b
IF a == b THEN
ENDIF
)tb"),
     R"tb(main.tbas:2:6: error: '==' is not an operator of Tarnex BASIC
IF a == b THEN
     ^~
help: write a single `=` to compare
)tb"},
    {"messages in source order over the parser, the checker and the files",
     {{"main.tbas", R"tb(INCLUDE "lib.tbas"
score = 1
PRINT (
)tb"},
      {"lib.tbas", R"tb(CONST k = (1
)tb"}},
     R"tb(main.tbas:2:1: error: score is not declared
score = 1
^~~~~
help: declare it first: `LOCAL score` or `GLOBAL score`
main.tbas:3:8: error: expected an expression, found the end of the file
PRINT (
       ^
lib.tbas:1:13: error: expected ')'
CONST k = (1
            ^
lib.tbas:1:11: note: to match this '('
)tb"},
};

// Runs each row through a fresh analysis, so that names declared by one row cannot clash with
// those of another. The checks are EXPECT, not ASSERT: a row that fails is reported under its name
// and the rows after it still run.
TEST(CheckMessages, EachMistakeAsTheUserSeesIt) {
    for (const MessageRow& row : kMessages) {
        // The program owns the diagnostics and the tree, and both checks below read from it, so it
        // has to live until the end of the turn.
        auto program = AnalyseSources(row.files);
        // The rendered text is compared as a whole, which also fixes the order of the messages and
        // catches an extra one. The second check derives its answer from the same expected text: a
        // row containing `: error: ` must have errors. The unused local rows contain just `:
        // warning: `, so for them HasErrors must be false, as it must for the rows with an empty
        // text.
        EXPECT_EQ(Messages(*program), row.expected) << row.name;
        // Warnings never count as errors.
        EXPECT_EQ(program->diags.HasErrors(), std::strstr(row.expected, ": error: ") != nullptr)
            << row.name;
    }
}

// The cap keeps the program's first twenty errors in source order, whichever
// step found them: the checker's error on line 1 of the main file comes
// before twenty-five of the parser's in an included file.
TEST(CheckMessages, TheCapKeepsTheFirstErrorsInSourceOrder) {
    std::string lib;
    for (int i = 0; i < 25; ++i) lib += "NEXT\n";
    auto program =
        AnalyseSources({{"main.tbas", "score = 1\nINCLUDE \"lib.tbas\"\n"}, {"lib.tbas", lib}});
    const auto& all = program->diags.All();
    // This must be an ASSERT, because the lines below index the list. The size is exactly 20, so
    // the closing line about too many errors is no entry of the list: it is found in the rendered
    // text alone.
    ASSERT_EQ(all.size(), 20u) << Messages(*program);
    EXPECT_EQ(all[0].message, "score is not declared");
    // Files are numbered from 1, with the main file first; the included file is therefore 2 in the
    // loop below.
    EXPECT_EQ(all[0].range.begin.file, 1);
    // Starts at 1 because entry 0 is the main file's error. The remaining 19 places go to the
    // included file.
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_EQ(all[i].range.begin.file, 2);
        EXPECT_EQ(all[i].range.begin.line, static_cast<int>(i));
    }
    const std::string out = Messages(*program);
    const std::string last = "too many errors: only the first 20 are shown\n";
    // Guards the subtraction below: both sizes are unsigned, so an output shorter than the closing
    // line would wrap round to a huge start position and substr would throw instead of giving a
    // readable failure.
    ASSERT_GE(out.size(), last.size());
    // Compares the tail of the output, which proves that the notice is there and that it comes
    // after the last message shown.
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

// Gives a top-level statement of the main file by its place, counted from 0. Declarations count as
// well: TYPE, GLOBAL, CONST, SETTING, FUNCTION, DATA and INCLUDE each take one place, so adding a
// line to a test program shifts the indexes after it. An index past the end throws from at(),
// which fails the test. The reference points into the tree and is valid only while the program
// lives.
const Stmt& StmtAt(const tbas::Program& program, std::size_t index) {
    return *program.Main().stmts.at(index);
}

// Checks what the checker leaves in the tree, using one program that has a name of many different
// kinds. Symbols, commands and constants are compared by address: a use must point at the very
// object its declaration made, or at the table's own entry, and not at an equal copy.
TEST(CheckAnnotations, NamesResolvedForTheEmitter) {
    // The top-level statements, by the index that StmtAt takes: 0 TYPE, 1 GLOBAL, 2 CONST, 3 and 4
    // the two SETTINGs, 5 FUNCTION, 6 FOR, 7 the assignment to v.tag$. The assignment to a(i) is
    // not among them, since it belongs to the body of the FOR.
    auto program = AnalyseSources(Main(R"tb(TYPE Vec
  x, tag$
ENDTYPE
GLOBAL a(7), v AS Vec
CONST LIMIT = 2 * 3
SETTING TITLE = "Demo " + LIMIT
SETTING WIDTH = 800
FUNCTION Twice(n)
  RETURN n * 2
ENDFUNCTION
FOR i = 1 TO LIMIT
  a(i) = Twice(i) + LEN("ab") + VAL("3") + KEY_ESCAPE
NEXT
v.tag$ = STR$(v.x)
)tb"));
    // Stops here if there is a message, a warning included, since the checks below follow pointers
    // that an unresolved name may leave null.
    ASSERT_EQ(Messages(*program), "");

    // The settings are also gathered in a list of their own, in source order, so TITLE is 0 and
    // WIDTH is 1 there, although they are statements 3 and 4.
    ASSERT_EQ(program->settings.size(), 2u);
    // The value is folded in two steps: LIMIT is 2 * 3 = 6, and joining the number 6 to the text
    // gives its text form, without decimals. A text constant is held in constText, a number in
    // constValue.
    EXPECT_EQ(program->settings[0]->value->constText, "Demo 6");
    EXPECT_EQ(program->settings[1]->value->constValue, 800);

    // One statement can declare several names separated by commas, so the symbols hang on its
    // decls and not on the statement. This CONST has one entry.
    const tbas::Symbol* limit = StmtAt(*program, 2).decls[0].symbol;
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->kind, SymbolKind::Const);
    EXPECT_EQ(limit->constValue, 6);

    // A FUNCTION declares a single name, so its symbol is on the statement itself, and its
    // parameters carry symbols of their own. The reference is kept to compare the call of Twice
    // with it further down.
    const Stmt& twice = StmtAt(*program, 5);
    ASSERT_NE(twice.symbol, nullptr);
    EXPECT_EQ(twice.symbol->kind, SymbolKind::Function);
    EXPECT_EQ(twice.params[0].symbol->kind, SymbolKind::Param);

    // The FOR variable was never declared: it is a local made by the FOR.
    const Stmt& loop = StmtAt(*program, 6);
    // Each use of the symbol below follows this pointer, so a FOR that left it null has to end the
    // test here.
    ASSERT_NE(loop.symbol, nullptr);
    EXPECT_EQ(loop.symbol->kind, SymbolKind::Local);
    // The declaration of i is the FOR statement itself, as there is no LOCAL to point at. The
    // comparison is by address, which is why loop must be a reference to the node in the tree: a
    // copy would have another address.
    EXPECT_EQ(loop.symbol->decl, &loop);
    EXPECT_EQ(loop.symbol->type.kind, Kind::Num);

    // The body is a block with its own list of statements, numbered from 0 again.
    const Stmt& assign = *loop.body.stmts.at(0);
    // An element `a(i)` and a call `Twice(i)` are written alike, so the spelling cannot tell them
    // apart. The checker decides by what the name was declared as, and records the answer in
    // resolved: Element here, Function for the call below.
    EXPECT_EQ(assign.target->resolved, Resolved::Element);
    EXPECT_EQ(assign.target->symbol, StmtAt(*program, 1).decls[0].symbol);
    // The index i is the same symbol that the FOR created, and not a second local of that name.
    EXPECT_EQ(assign.target->args[0]->symbol, loop.symbol);

    // ((Twice(i) + LEN("ab")) + VAL("3")) + KEY_ESCAPE
    const Expr& sum = *assign.expr;
    // The right operand of the outermost addition, the last name written in the expression.
    const Expr& key = *sum.args[1];
    const Expr& val = *sum.args[0]->args[1];
    const Expr& len = *sum.args[0]->args[0]->args[1];
    const Expr& call = *sum.args[0]->args[0]->args[0];
    EXPECT_EQ(key.resolved, Resolved::Constant);
    // The node points at the entry in the table of named constants, the same entry that a lookup
    // by name finds. Its number therefore does not have to be repeated in this test.
    EXPECT_EQ(key.constant, tbas::FindConstant("KEY_ESCAPE"));
    EXPECT_TRUE(key.isConstant);
    // VAL is resolved as a Builtin, unlike LEN, which is a Command with an entry in the command
    // table. The text of the node tells which builtin it is.
    EXPECT_EQ(val.resolved, Resolved::Builtin);
    EXPECT_EQ(val.text, "VAL");
    EXPECT_EQ(val.type.kind, Kind::Num);
    // LEN of a literal: C++ could take CyStr or const WyStr&; the first is chosen.
    EXPECT_EQ(len.resolved, Resolved::Command);
    // An ASSERT, because the next line goes through the command pointer to reach its list of
    // overloads.
    ASSERT_EQ(len.command, tbas::FindCommand("LEN"));
    // The chosen overload is a pointer into the command's own list, so the address shows which
    // form was picked. Reordering the overloads of LEN would change the entry expected here.
    EXPECT_EQ(len.overload, &len.command->overloads[0]);
    EXPECT_EQ(call.resolved, Resolved::Function);
    // The call refers to the symbol made by the definition in statement 5, found through the tree
    // and not by comparing names.
    EXPECT_EQ(call.symbol, twice.symbol);
    // Every operand is a number, so the sum is one too. A single text operand would have turned
    // the addition into a join, as it does in the TITLE setting.
    EXPECT_EQ(sum.type.kind, Kind::Num);

    // The assignment after the loop. Its target is a Field node, and the type comes from the field
    // and not from the record: tag$ is text although v is a Vec. The right side is text as well,
    // because STR$ turns the number v.x into text; the assignment would be refused otherwise.
    const Stmt& text = StmtAt(*program, 7);
    EXPECT_EQ(text.target->kind, tbas::ExprKind::Field);
    EXPECT_EQ(text.target->type.kind, Kind::Str);
    EXPECT_EQ(text.expr->resolved, Resolved::Builtin);
    EXPECT_EQ(text.expr->text, "STR$");
    EXPECT_EQ(text.expr->type.kind, Kind::Str);
}

// An expression and the value it must fold to. A null text selects number as the expected value;
// otherwise text is compared and the 0 written for number is not looked at.
struct ConstantRow {
    const char* expr;
    double number;     // when text is null
    const char* text;  // a text constant's value
};

// Constant expressions follow the run-time: MOD on whole parts, ^ as POW,
// joins with the run-time's text form of a number.
const ConstantRow kConstants[] = {
    {"7 / 2", 3.5, nullptr},         {"-7 MOD 3", -1, nullptr},
    {"7.9 MOD -3", 1, nullptr},      {"5 MOD 0", 0, nullptr},
    {"-2 ^ 2", -4, nullptr},         {"2 ^ 3 ^ 2", 512, nullptr},
    {"1 < 2 AND NOT 0", 1, nullptr}, {"TRUE + TRUE OR FALSE", 1, nullptr},
    {"\"B\" < \"a\"", 1, nullptr},   {"\"ab\" = \"ab\" + \"\"", 1, nullptr},
    {"0 / 0 <> 0 / 0", 1, nullptr},  // NaN: unequal, neither less nor greater
    {"0 / 0 >= 0 / 0", 0, nullptr},  {"-0 <= 0", 1, nullptr},
    {"LIMIT * 2", 6, nullptr},  // a CONST declared after its use
    {"\"Run \" + 3", 0, "Run 3"},    {"1 / 3 + \"\"", 0, "0.3333333333"},
    {"1e15 + \"!\"", 0, "1e+15!"},   {"2.50 + (\"x\" + LIMIT)", 0, "2.5x3"},
};

// Some rows depend on how operators bind. `-2 ^ 2` is -4 because the power is taken before the
// sign, and `2 ^ 3 ^ 2` groups from the right: 2 ^ 9 = 512, where grouping from the left would
// give 64. `TRUE + TRUE OR FALSE` is 1 and not 2, since OR gives a truth value. For `7.9 MOD -3`
// the operands are cut to 7 and -3, which leaves 1, and `-7 MOD 3` keeps the sign of its left
// side. A MOD by 0 gives 0.
TEST(CheckConstants, ValuesAsTheRunTimeComputesThem) {
    for (const ConstantRow& row : kConstants) {
        // The expression becomes the one item of a DATA line, which requires a constant. The CONST
        // is added after it in each program, so the rows that use LIMIT also prove that a constant
        // may be used above its declaration. In the other rows it is unused, which must not give a
        // warning, as the check below wants no messages.
        auto program =
            AnalyseSources(Main((std::string("DATA ") + row.expr + "\nCONST LIMIT = 3\n").c_str()));
        ASSERT_EQ(Messages(*program), "") << row.expr;
        // The item is taken by index below, so its presence is checked first.
        ASSERT_EQ(program->data.size(), 1u) << row.expr;
        const Expr& item = *program->data[0];
        EXPECT_TRUE(item.isConstant) << row.expr;
        // The type is checked along with the value: a join must come out as text even when one
        // side is a number, as in `1 / 3 + ""`.
        if (row.text) {
            EXPECT_EQ(item.type.kind, Kind::Str) << row.expr;
            // The text form rounds to ten significant digits and drops closing zeros: 1 / 3 gives
            // 0.3333333333, and 2.50 joined to "x3" gives 2.5x3.
            EXPECT_EQ(item.constText, row.text) << row.expr;
        } else {
            EXPECT_EQ(item.type.kind, Kind::Num) << row.expr;
            // An exact comparison without a tolerance. It suits these rows because their results,
            // such as 3.5 and 512, are exact doubles. A row whose result is NaN could not pass
            // here, as NaN equals nothing; the rows with 0 / 0 therefore test a comparison, which
            // gives 0 or 1.
            EXPECT_EQ(item.constValue, row.number) << row.expr;
        }
    }
    // The expected number is read from the table of named constants, so the check is about the
    // folding and holds whatever value the table gives.
    auto key = AnalyseSources(Main("DATA KEY_ESCAPE + 1\n"));
    ASSERT_EQ(key->data.size(), 1u);
    EXPECT_EQ(key->data[0]->constValue, tbas::FindConstant("KEY_ESCAPE")->value + 1);
}

// The checker folds constants with its own copies of the run-time's rules;
// each folded value must be exactly what the compiled program would compute.
bool SameNumber(double a, double b) {
    // Two NaNs count as the same number whatever their bits, since sign and payload may differ
    // between two ways of computing one. A NaN against an ordinary number is a difference.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    std::uint64_t x = 0, y = 0;
    // Copying the bytes is the defined way to see the bits of a double; reading it through a cast
    // pointer would break the aliasing rules of C++.
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;  // -0 is not 0
}

// Pairs each operand with each, itself included, and compares the folded MOD and power with the
// results of the run-time's own functions called in this process. No expected values are written
// down, so a change of a rule in the run-time shows up here until the checker's copy follows it.
TEST(CheckConstants, FoldedAsTheRunTimeComputes) {
    // Chosen for the places where two implementations tend to part: signs and fractions, negative
    // zero, infinity (1e308 * 10 overflows), NaN, and the edges of integer ranges. 2 ^ 31 is one
    // more than the largest signed 32-bit integer, while 2 ^ 31 - 0.5 still cuts down to that
    // largest one. 2 ^ 53 + 1 has no double of its own and rounds to 2 ^ 53.
    const char* const operands[] = {"7",
                                    "-7",
                                    "3",
                                    "-3",
                                    "7.9",
                                    "-7.9",
                                    "0.5",
                                    "1 / 3",
                                    "0.1 + 0.2",
                                    "-0",
                                    "1e-7",
                                    "1e21",
                                    "1e308 * 10",
                                    "-1e308 * 10",
                                    "0 / 0",
                                    "2 ^ 31",
                                    "-(2 ^ 31)",
                                    "2 ^ 31 - 0.5",
                                    "2 ^ 32 + 5",
                                    "2 ^ 53 + 1",
                                    "-(2 ^ 53) - 3",
                                    "123456789012",
                                    "0.000123456789"};
    // The outer loop does two jobs: the inner loop tests the operand against the others, and after
    // it the operand is joined to text once.
    for (const char* a : operands) {
        for (const char* b : operands) {
            // The parentheses keep each operand whole. Without them `-7 ^ 3` would negate the
            // power instead of raising -7, and the + of `0.1 + 0.2` would take part in the larger
            // expression.
            const std::string x = std::string("(") + a + ")", y = std::string("(") + b + ")";
            // Four items in one line: the two operands by themselves, then their MOD, then their
            // power.
            auto program = AnalyseSources(
                Main(("DATA " + x + ", " + y + ", " + x + " MOD " + y + ", " + x + " ^ " + y + "\n")
                         .c_str()));
            ASSERT_EQ(Messages(*program), "") << a << ", " << b;
            ASSERT_EQ(program->data.size(), 4u);
            // The operands are read back as the checker folded them, so both sides start from the
            // same doubles. Writing them again in C++ could bring in a difference that has nothing
            // to do with MOD or POW.
            const double va = program->data[0]->constValue, vb = program->data[1]->constValue;
            // SameNumber is needed instead of EXPECT_EQ, which would fail for two equal NaNs and
            // would let -0 pass for 0. The failure message prints the folded value beside the
            // expression.
            EXPECT_TRUE(SameNumber(program->data[2]->constValue, __TARNEX__::MOD(va, vb)))
                << x << " MOD " << y << ": " << program->data[2]->constValue;
            EXPECT_TRUE(SameNumber(program->data[3]->constValue, __TARNEX__::POW(va, vb)))
                << x << " ^ " << y << ": " << program->data[3]->constValue;
        }
        // A number joined to text, on either side.
        auto program = AnalyseSources(Main(
            (std::string("DATA (") + a + "), \"<\" + (" + a + "), (" + a + ") + \">\"\n").c_str()));
        ASSERT_EQ(Messages(*program), "") << a;
        // The items are the number itself, the number after a `<` and the number before a `>`.
        ASSERT_EQ(program->data.size(), 3u);
        // The run-time's string type makes the expected text form from the folded number. For the
        // operand 7 the joins must give `<7` and `7>`; for 1 / 3 the first is `<0.3333333333`.
        const __TARNEX__::WyStr text(program->data[0]->constValue);
        EXPECT_EQ(program->data[1]->constText, std::string("<") + text.c_str()) << a;
        // The number on the left is tested as well, because the join must turn to text whichever
        // side the text stands on.
        EXPECT_EQ(program->data[2]->constText, std::string(text.c_str()) + ">") << a;
    }
    // Text against text, by unsigned bytes.
    const char* const texts[] = {"", "a", "B", "ab", "a b", "\xc3\xa9", "z", "\x7f"};
    // The texts go between quotes in the source unchanged, so none of them may hold a quote or a
    // line break. The two-byte one starts with 0xC3, which is 195 unsigned and sorts after `z`
    // (122); read as a signed byte it would be -61 and sort before everything but the empty text.
    for (const char* a : texts) {
        for (const char* b : texts) {
            auto program = AnalyseSources(Main(
                (std::string("DATA \"") + a + "\" < \"" + b + "\", \"" + a + "\" = \"" + b + "\"\n")
                    .c_str()));
            ASSERT_EQ(program->data.size(), 2u) << Messages(*program);
            // Only the sign of the result is used: below zero when a comes first, zero when they
            // are equal. For `a b` and `ab` the second bytes decide, 32 against 98, so the order
            // is negative, and the folded `<` must be 1 and the `=` 0.
            const int order = __TARNEX__::__TextCompare(a, b);
            EXPECT_EQ(program->data[0]->constValue, order < 0 ? 1 : 0) << a << " < " << b;
            EXPECT_EQ(program->data[1]->constValue, order == 0 ? 1 : 0) << a << " = " << b;
        }
    }
}

// DATA as if each file stood at its first INCLUDE, depth first: the main file
// includes b before a, b includes a, and a includes b again (which does nothing).
TEST(CheckData, ProgramOrderOverIncludedFiles) {
    // The INCLUDE in lib/a.tbas is written from its own folder, so `../b.tbas` has to be
    // recognised as the b.tbas already included. Taken for a new file, it would repeat its DATA,
    // and the two files would go on including each other.
    auto program = AnalyseSources({
        {"main.tbas",
         "DATA 1\nINCLUDE \"b.tbas\"\nDATA 2\nINCLUDE \"lib/a.tbas\"\nDATA 3\n"
         "RESTORE in_a\nRESTORE after_a\n"},
        {"b.tbas", "DATA 10\nINCLUDE \"lib/a.tbas\"\nLABEL after_a\nDATA 11, \"b\"\n"},
        {"lib/a.tbas", "LABEL in_a\nDATA 20, 21\nINCLUDE \"../b.tbas\"\n"},
    });
    ASSERT_EQ(Messages(*program), "");
    // Joins the items with spaces, so that one comparison covers their number, order and values,
    // and a failure prints the whole sequence.
    std::string order;
    for (const Expr* item : program->data) {
        // Text items are added as they are. Numbers go through int, because to_string of a double
        // would write 10 as 10.000000; all the numbers here are small and whole.
        order += (order.empty() ? "" : " ") + (item->type.kind == Kind::Str
                                                   ? item->constText
                                                   : std::to_string(int(item->constValue)));
    }
    // The main file gives 1 and enters b, which gives 10 and enters a. There 20 and 21 follow, and
    // the INCLUDE of b adds nothing. Back in b come 11 and the text b, then the main file's 2. Its
    // own INCLUDE of a adds nothing, as a was read through b, and 3 is last.
    EXPECT_EQ(order, "1 10 20 21 11 b 2 3");

    // The two RESTORE lines. They are statements 5 and 6 because an INCLUDE remains a single
    // statement of the main file: what it brings in is not spliced into the list. Both labels are
    // declared in included files, yet the main file's RESTORE finds them.
    const tbas::Symbol* inA = StmtAt(*program, 5).symbol;
    const tbas::Symbol* afterA = StmtAt(*program, 6).symbol;
    ASSERT_NE(inA, nullptr);
    ASSERT_NE(afterA, nullptr);
    EXPECT_EQ(inA->kind, SymbolKind::Label);
    // The index counts the items before the label in the order of the whole program, not of its
    // file. in_a comes after 1 and 10, so it points at item 2, the number 20.
    EXPECT_EQ(inA->dataIndex, 2);
    // after_a stands in b behind the INCLUDE of a, so the two items of a count as well: 1, 10, 20
    // and 21 come before it, and item 4 is 11.
    EXPECT_EQ(afterA->dataIndex, 4);
}

}  // namespace
