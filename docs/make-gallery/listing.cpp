// Prints every example of the operation table, one a line, for the gallery:
// FAMILY<TAB>TOKEN<TAB>ARGUMENTS<TAB>TITLE. An operation without arguments
// has one line with ARGUMENTS empty.
#include <iostream>

#include <glarion/operations.h>

int main() {
    for (const glarion::TOperation& op : glarion::Operations()) {
        const std::string token = glarion::TokenName(op);
        if (op.Examples.empty()) {
            std::cout << op.Family << '\t' << token << "\t\t" << glarion::ExampleTitle(op, "") << '\n';
            continue;
        }
        for (const std::string& example : op.Examples)
            std::cout << op.Family << '\t' << token << '\t' << example << '\t' << glarion::ExampleTitle(op, example)
                      << '\n';
    }
    return 0;
}
