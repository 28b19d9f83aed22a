// Shared set-up of the dialer tests: memory console, configuration, a small phone book and
// the scripted modem on a pty as COM1.
#pragma once
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "../support/modem_pty.h"
#include "config/config_record.h"
#include "dialer/dialer_book.h"
#include "platform/console_memory.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "session/wiring.h"

// Builds a memory console, configuration, a fresh phone book and the global Phone pointer for one
// dialer test.
struct DialerWorld {
    MemoryConsole console{25, 50};
    std::unique_ptr<PhoneBook> book = std::make_unique<PhoneBook>();
    PhoneBook *savedBook = nullptr;

    DialerWorld()
    {
        ConsoleAttach(&console);
        ResetProgramState();
        // Port 1 is the port that UseModem points at the scripted modem through VR_COM1.
        Config.Port = 1;
        Config.Speed = 2400;
        Config.LockedPort = 0;
        Config.Pacing = 0;
        Config.ConnectTimeout = 20;
        Config.RedialDelay = 0;
        Config.Music = 0;
        Config.ConnectPopup = 1;
        Config.XonXoff = 0;
        Config.RtsCts = 0;
        std::strcpy(Config.DialPrefix, "ATDT");
        std::strcpy(Config.DialPostfix, "^M");
        std::strcpy(Config.ConnectString, "CONNECT");
        std::strcpy(Config.NoConnect1, "NO CARRIER");
        std::strcpy(Config.NoConnect2, "NO DIALTONE");
        std::strcpy(Config.NoConnect3, "NO ANSWER");
        std::strcpy(Config.NoConnect4, "VOICE");
        std::strcpy(Config.ModemErrorString, "ERROR");
        // The global Phone is saved here and restored in the destructor body. That runs before the
        // unique_ptr member frees the book, so Phone never points at a freed book once the world
        // is gone.
        savedBook = Phone;
        Phone = book.get();
        *book = PhoneBook{};
        book->LastEntryIndex = 199;
        book->BookFormat = 9;
        for (PhoneEntry &e : book->Entries) {
            MakeNewEntry(e);
            // MakeNewEntry is followed by clearing Modified, so every entry starts unmodified.
            e.Modified = 0;
        }
    }

    ~DialerWorld()
    {
        // The port is closed before VR_COM1 is removed and the console detached.
        ClosePort();
        Phone = savedBook;
        ConsoleAttach(nullptr);
        unsetenv("VR_COM1");
    }

    PhoneEntry &Entry(int index, const char *name, const char *number)
    {
        PhoneEntry &e = book->Entries[index];
        // strcpy does no bounds check, so the name and number must fit Name and Number. The line
        // is set to 2400 bps, 8 data bits, parity 0 and 1 stop bit. The reference is returned so
        // callers can set more fields, such as ScriptFile.
        std::strcpy(e.Name, name);
        std::strcpy(e.Number, number);
        e.EntrySpeed = 2400;
        e.EntryDataBits = 8;
        e.EntryParity = 0;
        e.EntryStopBits = 1;
        return e;
    }

    void UseModem(ScriptedModem &modem) { setenv("VR_COM1", modem.SlavePath().c_str(), 1); }

    // The dialer box's rows for a 10-row page: title, last attempt, modem.
    std::string BoxTitle() { return console.RowText(10 + 9); }
    std::string BoxLast() { return console.RowText(10 + 11); }
};
