"""The draws of merovant --resample and --permute-order, written from their
description in docs/guide.md and nothing else: splitmix64 seeding
xoshiro256**, the multiply-and-reject bounded draw, Fisher-Yates."""

MASK = (1 << 64) - 1


def _rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & MASK


class Draws:
    def __init__(self, seed):
        state = seed
        self.s = []
        for _ in range(4):
            state = (state + 0x9E3779B97F4A7C15) & MASK
            z = state
            z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
            z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
            self.s.append(z ^ (z >> 31))

    def next(self):
        s = self.s
        result = (_rotl((s[1] * 5) & MASK, 7) * 9) & MASK
        t = (s[1] << 17) & MASK
        s[2] ^= s[0]
        s[3] ^= s[1]
        s[1] ^= s[2]
        s[0] ^= s[3]
        s[2] ^= t
        s[3] = _rotl(s[3], 45)
        return result

    def below(self, n):
        product = self.next() * n
        if product & MASK < n:
            reject = ((1 << 64) - n) % n
            while product & MASK < reject:
                product = self.next() * n
        return product >> 64


def resampled_lines(seed, n):
    draws = Draws(seed)
    return [draws.below(n) for _ in range(n)]


def permuted_order(seed, first, last):
    order = list(range(first, last + 1))
    draws = Draws(seed)
    for k in range(len(order), 1, -1):
        other = draws.below(k)
        order[k - 1], order[other] = order[other], order[k - 1]
    return order
