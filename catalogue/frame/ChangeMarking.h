#pragma once

class TDMMain;

// The user frame's change marking (the triggers that mark a goods changed when its info rows, sets or files
// change) switched off for this connection while the object lives, and on again when it goes, on every path.
// Another connection to the database keeps marking meanwhile.
class ChangeMarkingOff
{
public:
    explicit ChangeMarkingOff(TDMMain *dataModule);
    ~ChangeMarkingOff();
    ChangeMarkingOff(const ChangeMarkingOff &) = delete;
    ChangeMarkingOff &operator=(const ChangeMarkingOff &) = delete;

    // Whether this connection marks changes now.
    static bool marking(TDMMain *dataModule);

private:
    TDMMain *m_dm;
};
