// Collects what the code under test writes to standard error, for the tests of its failure lines.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Collects what the program writes to std::cerr while it lives.
class CerrCapture {
public:
    CerrCapture() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(previous_); }
    CerrCapture(const CerrCapture&) = delete;
    CerrCapture& operator=(const CerrCapture&) = delete;
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* previous_;
};
