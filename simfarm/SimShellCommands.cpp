/*
 * Builds the one command table from the four groups, and splits toybox-style option clusters into
 * flags, option values and operands for the commands.
 */
#include "simfarm/SimShellCommands.h"

namespace simshell {

const TCommandTable& Commands()
{
    // The table is built once, on the first call, as a static local that C++ initializes
    // thread-safely. QHash::insert replaces, so a name added by a later group overrides the same
    // name from an earlier one.
    static const TCommandTable table = [] {
        TCommandTable t;
        AddBuiltins(t);
        AddFileCommands(t);
        AddSystemCommands(t);
        AddPackageCommands(t);
        return t;
    }();
    return table;
}

TToyOptions ToyParse(const QStringList& argv, const QString& strFlags, const QString& strWithValue)
{
    TToyOptions o;
    bool optionsDone = false;
    for (int i = 1; i < argv.size(); ++i) {
        const QString& a = argv[i];
        if (!optionsDone && a == QLatin1String("--")) {
            optionsDone = true;
            continue;
        }
        // A dash word counts as options only if every letter is in strFlags or strWithValue;
        // otherwise, like "-5" or a lone "-", it stays an operand. With flags "fiRrvd",
        // {"rm","DIR","-rf"} gives Args {"DIR"} and Flags {r,f}.
        if (!optionsDone && a.size() > 1 && a.startsWith(QLatin1Char('-'))) {
            bool known = true;
            for (int k = 1; k < a.size(); ++k)
                if (!strFlags.contains(a[k]) && !strWithValue.contains(a[k]))
                    known = false;
            if (known) {
                for (int k = 1; k < a.size(); ++k) {
                    // A value letter ends the cluster. Its value is the rest of the word, or else
                    // the next argument, so "-m755" and "-m 755" both give Values['m']="755".
                    if (strWithValue.contains(a[k])) {
                        const QString rest = a.mid(k + 1);
                        o.Values[a[k]] = !rest.isEmpty() ? rest : (i + 1 < argv.size() ? argv[++i] : QString());
                        o.Flags.insert(a[k]);
                        break;
                    }
                    o.Flags.insert(a[k]);
                }
                continue;
            }
        }
        o.Args.append(a);
    }
    return o;
}

}  // namespace simshell
