"""Compares the per-hole force tables of two bench_forces_cloud runs: the largest difference of a
hole's force in any sample (daN) and the number of holes whose forces differ."""
import sys


def read(path):
    table = {}
    with open(path) as f:
        for line in f:
            hole, _, values = line.partition(":")
            table[int(hole)] = [float(v) for v in values.split()]
    return table


def main():
    a, b = read(sys.argv[1]), read(sys.argv[2])
    if a.keys() != b.keys():
        print("the tables list different holes")
        return 1
    largest, differing = 0.0, 0
    for hole in a:
        if len(a[hole]) != len(b[hole]):
            print(f"hole {hole}: {len(a[hole])} against {len(b[hole])} samples")
            return 1
        diff = max((abs(x - y) for x, y in zip(a[hole], b[hole])), default=0.0)
        largest = max(largest, diff)
        differing += diff > 0.0
    print(f"{len(a)} holes; largest difference {largest:g} daN; {differing} holes differ")
    return 0


if __name__ == "__main__":
    sys.exit(main())
