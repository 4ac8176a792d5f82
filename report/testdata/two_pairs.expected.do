* The scales of the retained pairs of a merovant run, for Stata.
* Written by merovant-report from two_pairs.jsonl (run of 2026-12-25T10:00:00).
* Works on the ORIGINAL data file: original variable names and values,
* user-missing values included, from the codebook two_pairs_codebook.csv.
* New variables are named m<pair>_<variable>_<scale>: scale 1 is the first,
* 2 the second and 3 the third scale that the correlation check compares
* (r12, r34, r56); the second scales give the pair's scatter table.
* Values 0, 1, 2; codes a recode fragment sends to CASE ELSE, values the
* pair never met, and no answer stay missing.
* Not run in Stata by merovant's tests (no Stata there); its SPSS and R
* counterparts are. Open the data first, e.g. use survey.dta.

* Pair 1: q1 x q2, r12 -.5000, r34 -.5000, r56 -.5000
capture drop m1_q1_1
generate byte m1_q1_1 = .
replace m1_q1_1 = 0 if q1 == 4
replace m1_q1_1 = 0 if q1 == .a
replace m1_q1_1 = 1 if q1 == 3
replace m1_q1_1 = 2 if q1 == 1
replace m1_q1_1 = 2 if q1 == 2
label define m1_q1_1 0 `"4: lehne 'ab', .a: weiß nicht"' 1 `"3"' 2 `"1: stimme zu, 2: stimme eher zu, etwas"', replace
label values m1_q1_1 m1_q1_1
label variable m1_q1_1 `"q1 x q2: first scale of q1 (pass 2)"'
capture drop m1_q1_2
generate byte m1_q1_2 = .
replace m1_q1_2 = 0 if q1 == 4
replace m1_q1_2 = 0 if q1 == .a
replace m1_q1_2 = 1 if q1 == 3
replace m1_q1_2 = 2 if q1 == 1
replace m1_q1_2 = 2 if q1 == 2
label define m1_q1_2 0 `"4: lehne 'ab', .a: weiß nicht"' 1 `"3"' 2 `"1: stimme zu, 2: stimme eher zu, etwas"', replace
label values m1_q1_2 m1_q1_2
label variable m1_q1_2 `"q1 x q2: second scale of q1 (pass 4)"'
capture drop m1_q1_3
generate byte m1_q1_3 = .
replace m1_q1_3 = 0 if q1 == 4
replace m1_q1_3 = 0 if q1 == .a
replace m1_q1_3 = 1 if q1 == 3
replace m1_q1_3 = 2 if q1 == 1
replace m1_q1_3 = 2 if q1 == 2
label define m1_q1_3 0 `"4: lehne 'ab', .a: weiß nicht"' 1 `"3"' 2 `"1: stimme zu, 2: stimme eher zu, etwas"', replace
label values m1_q1_3 m1_q1_3
label variable m1_q1_3 `"q1 x q2: third scale of q1 (pass 6)"'
capture drop m1_q2_1
generate byte m1_q2_1 = .
replace m1_q2_1 = 0 if inrange(q2, 0.5, 1.5)
replace m1_q2_1 = 1 if (q2 == 2.5 | q2 == float(2.5))
replace m1_q2_1 = 1 if q2 == 99
replace m1_q2_1 = 2 if q2 == 3
replace m1_q2_1 = 2 if q2 == 4
label define m1_q2_1 0 `"0.5..1.5"' 1 `"2.5, 99: keine Angabe"' 2 `"3, 4"', replace
label values m1_q2_1 m1_q2_1
label variable m1_q2_1 `"q1 x q2: first scale of q2 (pass 1)"'
capture drop m1_q2_2
generate byte m1_q2_2 = .
replace m1_q2_2 = 0 if inrange(q2, 0.5, 1.5)
replace m1_q2_2 = 1 if (q2 == 2.5 | q2 == float(2.5))
replace m1_q2_2 = 1 if q2 == 99
replace m1_q2_2 = 2 if q2 == 3
replace m1_q2_2 = 2 if q2 == 4
label define m1_q2_2 0 `"0.5..1.5"' 1 `"2.5, 99: keine Angabe"' 2 `"3, 4"', replace
label values m1_q2_2 m1_q2_2
label variable m1_q2_2 `"q1 x q2: second scale of q2 (pass 3)"'
capture drop m1_q2_3
generate byte m1_q2_3 = .
replace m1_q2_3 = 0 if inrange(q2, 0.5, 1.5)
replace m1_q2_3 = 1 if (q2 == 2.5 | q2 == float(2.5))
replace m1_q2_3 = 1 if q2 == 99
replace m1_q2_3 = 2 if q2 == 3
replace m1_q2_3 = 2 if q2 == 4
label define m1_q2_3 0 `"0.5..1.5"' 1 `"2.5, 99: keine Angabe"' 2 `"3, 4"', replace
label values m1_q2_3 m1_q2_3
label variable m1_q2_3 `"q1 x q2: third scale of q2 (pass 5)"'
