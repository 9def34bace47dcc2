// The card rules shared by the table client and the reference server, so that both judge
// every play alike. Pure functions over plain card data; no widgets, sockets or clocks.
//
// What others may call:
//  - card.h     CardCode and its fields (rankOf, isWild, sortKey, serverSlot, makeCard),
//               bitIndex, cardText.
//  - hand.h     HandCard, kHandCapacity, arrangeHand (the arrangement after the deal),
//               ownsPicture, RaisedMask and selectionOf (the selection as a play lists it),
//               CombinationKind, TablePlay and tablePlayInUse.
//  - classify.h Reading, Readings, classifySelection, findRuns, beats, beatsTable, accepts,
//               acceptedReadings (the readings a play may use), readingText.
//  - legal_plays.h  LegalPlay, legalPlays (every distinct legal play of a hand), readingOf,
//               tablePlayOf for a listed play (simulated games).
//  - hints.h    buildHintList, addBombHints, countHand, raiseCandidate (the hint button's
//               cards for a candidate), leadHint.
//  - placing.h  placeReading (positions, slots and wild records of a play message),
//               findSentReading (which reading a received play names), tablePlayOf,
//               standsFor (the rank a reported wild card stands for).
//  - refusal.h  refusalReason (why a selection may not be played, for the rule notice).
//
// A play, as the client submits it and the server checks it:
//   selection = selectionOf(hand, count, raised);
//   readings  = classifySelection(table.tablePlayKind, selection.inUse(), count);
//   accepted  = acceptedReadings(readings, table);     // empty: "不符合规则！" + refusalReason
//   placement = placeReading(readings.readings[accepted.index[k]], selection.inUse());
#pragma once

#include "rules/card.h"
#include "rules/classify.h"
#include "rules/hand.h"
#include "rules/hints.h"
#include "rules/legal_plays.h"
#include "rules/placing.h"
#include "rules/refusal.h"
