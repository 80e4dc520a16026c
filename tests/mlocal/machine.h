// A freshly booted machine with one program instance current, for the library's tests.
#pragma once

#include <gtest/gtest.h>

#include <set>

#include "mlocal/mlocal.h"
#include "platform/win16.h"
#include "support/booted_machine.h"

class FreshMachine : public testsupport::BootedMachine {
protected:
    // Selectors of every live global segment.
    static std::set<WORD> LiveSegments()
    {
        std::set<WORD> selectors;
        for (const emu::GlobalSegmentInfo& info : emu::GlobalSegments()) {
            selectors.insert(info.selector);
        }
        return selectors;
    }

    // The far local heap's variables of the current instance.
    static FarPtr<FARLOCALVARS> Vars() { return FarPtr<FARLOCALVARS>(FARLOCALVARIABLES()); }
    static DWORD DirectoryEntries()
    {
        FarPtr<FARLOCALVARS> v = Vars();
        return ((DWORD)v->FLEND - v->FLOFFSET + 1) / 3;
    }
    static FarPtr<ARENA> Entry(DWORD index)
    {
        FarPtr<FARLOCALVARS> v = Vars();
        return FarPtr<ARENA>(MAKELP(v->FLSEL, v->FLOFFSET + index * 3));
    }
};
