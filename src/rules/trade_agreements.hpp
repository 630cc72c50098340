// The trade agreements between players (chunk FTRD).
#pragma once

namespace vantor {

class ByteWriter;
class ByteReader;

struct AgreementTable {
    // No agreements (a new game).
    static void Clear();
    // Applies the agreements at the end of the turn.
    static void RunTurn();
    // Marks the colonies whose agreements convert them, at the start of a
    // player's turn.
    static void MarkConvertingColonies();
    // The writer writes into the writer (count-only without a block) and
    // returns its bytes; the reader consumes at most its chunk and returns
    // its bytes, -1 when damaged.
    static int Write(ByteWriter& out);
    static int Read(ByteReader& in);
    // Frees the agreements that have ended, at the finish of turn processing
    // (after the battles).
    static void Prune();
};

}  // namespace vantor
