#pragma once

// The main window's busy flag as the shared routines set it around long local work (the main window then
// swallows keyboard and left-mouse input). The main window implements it; tests use a plain flag.
class BusyFlag
{
public:
    virtual ~BusyFlag() = default;
    virtual void setBusy(bool on) = 0;
    virtual bool isBusy() const = 0;
};
