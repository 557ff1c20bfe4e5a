#pragma once
// Modules (the program's instance and its resources) and resource identifiers.

#include <string>

#include <owl/defs.h>

// A resource identifier: a number or a name.
class TResId {
  public:
    TResId() : Num(0), Name(0) {}
    TResId(int id) : Num(id), Name(0) {}
    TResId(const char* name) : Num(0), Name(name) {}

    bool IsString() const { return Name != 0; }
    int GetInt() const { return Num; }
    const char* GetString() const { return Name; }
    // The form the platform's resource functions take: a name, or a number in a pointer.
    operator LPCSTR() const { return Name ? Name : MAKEINTRESOURCEA(Num); }
    // "4" or "\"ALL\"", for messages.
    std::string ToString() const;

  private:
    int Num;
    const char* Name;
};

class TModule {
  public:
    // name may be 0; hInstance 0 stands for the program's own module.
    explicit TModule(const char* name = 0, HINSTANCE hInstance = 0);
    virtual ~TModule();
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    const char* GetName() const { return Name.empty() ? 0 : Name.c_str(); }
    void SetName(const char* name) { Name = name ? name : ""; }
    HINSTANCE GetInstance() const { return HInstance; }
    operator HINSTANCE() const { return HInstance; }

    HINSTANCE HInstance;

  private:
    std::string Name;
};

// The program's module: its application once one is constructed.
extern TModule* Module;
