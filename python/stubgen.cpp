// Writes the package's type stub: the template with its @ENUMERATIONS@,
// @OPERATIONS@ and @FUNCTIONS@ lines replaced by the enumerations, the Image
// methods and the package's functions on arrays of the operation table.
// Usage: glarion-pystub TEMPLATE OUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <glarion/operations.h>

#include "signature.h"

namespace {

std::string Expanded(std::istream& In) {
    std::string out, line;
    while (std::getline(In, line)) {
        if (line == "@ENUMERATIONS@") {
            for (const glarion::TEnumeration* e : glarion::Enumerations())
                out += glarion_python::StubEnumeration(*e) + "\n";
        } else if (line == "@OPERATIONS@") {
            for (const glarion::TOperation& op : glarion::Operations()) out += glarion_python::StubMethod(op);
        } else if (line == "@FUNCTIONS@") {
            for (const glarion::TOperation& op : glarion::Operations()) out += glarion_python::StubFunction(op);
        } else {
            out += line + "\n";
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: glarion-pystub TEMPLATE OUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "glarion-pystub: " << argv[1] << ": cannot be read.\n";
        return 1;
    }
    const std::string text = Expanded(in);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "glarion-pystub: " << argv[2] << ": cannot be written.\n";
        return 1;
    }
    return 0;
}
