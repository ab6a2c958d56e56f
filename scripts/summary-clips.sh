#!/usr/bin/env bash
# Tells whether the summary of a tovik-host process run (on standard input) reports samples beyond
# full scale: whole-number samples clipped, or floating-point samples above full scale (kept in
# the file, they clip when played). Exit status 0 when it does, 1 when it does not.
grep -Eq 'samples clipped|samples above full scale'
