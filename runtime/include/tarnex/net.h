// net.h — network sessions: hosting and joining, players and text messages.
//
// Player identifiers travel as decimal text. Connection kind 0 is UDP/IP;
// its address is "host", "host:port" or ":port". A host listens on every
// local address; a join with an empty host searches the local network for
// the session. When the host leaves, the session moves to another machine.
// Kinds 1 and 2 are not available and make both calls fail.
//
// Sessions
//   NETHOSTGAME (kind, name$, address$, unused$)   1 when the session was created, else 0
//   NETJOINGAME (kind, name$, address$, unused$)   1 when the session named exactly
//                                                  name$ was joined, else 0
// Players
//   NETCREATEPLAYER$ (name$)     a new player of this machine: its identifier, "0" on failure
//   NETDESTROYPLAYER (id$)       removes a player of this machine; 0
//   NETPLAYERNAME$ (id$)         the player's name, "NO_DATA" when unknown or empty
//   NETGETPLAYERID$ (index)      the identifier of the index-th player (from 0), "0" when none
//   NETNUMPLAYERS ()             players in the session, 0 when not connected
// Messages (at most 1023 bytes)
//   NETSENDMSG (from$, to$, msg$)    from a player of this machine to a player, or to
//                                    every other player when to$ is "0"; 1 when sent
//   NETGETMSG$ (id$)                 the oldest text for player id$ of this machine, or ""
#pragma once

#include <tarnex/wystr.h>

namespace __TARNEX__ {

double NETHOSTGAME(double kind, CyStr name, CyStr address, CyStr unused);
double NETJOINGAME(double kind, CyStr name, CyStr address, CyStr unused);
WyStr NETCREATEPLAYER_Str(CyStr name);
double NETDESTROYPLAYER(CyStr id);
double NETSENDMSG(CyStr from, CyStr to, CyStr message);
WyStr NETGETMSG_Str(CyStr id);
WyStr NETPLAYERNAME_Str(CyStr id);
WyStr NETGETPLAYERID_Str(double index);
double NETNUMPLAYERS();

}  // namespace __TARNEX__
