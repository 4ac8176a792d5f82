# KARTEA is KARTEB with one megabyte of "x" after the code "1" on line 7.
{
  head -n 6 KARTEB
  printf '1'
  head -c 1048576 /dev/zero | tr '\0' x
  printf '\r\n'
  tail -n +8 KARTEB
} > KARTEA
