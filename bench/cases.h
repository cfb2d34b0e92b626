// The benchmarks' cases: every operation of the table with each of its
// examples, as the tool would run them.
#pragma once

#include <string>
#include <vector>

#include <glarion/operations.h>

namespace bench {

struct TOperationCase {
    std::string Name;  // "Flip(vertical)", "Median"
    const glarion::TOperation* Operation;
    glarion::TArgValues Args;

    // Runs the operation on G; a picture argument is Other.
    void Run(glarion::TGlarion& G, const platform::TBitmap* Other) const {
        glarion::TArgValues args = Args;
        for (size_t i = 0; i < args.size(); ++i)
            if (Operation->Arguments[i].Kind == glarion::TArgKind::Picture) args[i].Picture = Other;
        Operation->Call(G, args);
    }
};

inline std::vector<TOperationCase> OperationCases() {
    std::vector<TOperationCase> cases;
    for (const glarion::TOperation& op : glarion::Operations()) {
        std::vector<std::string> examples = op.Examples;
        if (examples.empty()) examples.push_back("");
        for (const std::string& e : examples)
            cases.push_back({glarion::ExampleTitle(op, e), &op, glarion::ParseExample(op, e)});
    }
    return cases;
}

}  // namespace bench
