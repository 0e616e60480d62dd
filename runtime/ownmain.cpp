// For programs that bring their own main() (tests, tools, benchmarks): they
// satisfy the run-time's reference to its program entry without taking the
// entry itself. A game never links this.
namespace __TARNEX__ {
extern const int __TarnexEntry;
const int __TarnexEntry = 0;
}  // namespace __TARNEX__
