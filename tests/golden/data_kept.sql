-- Values keep what was given: character columns their text, RAW and LONG
-- RAW their bytes, numbers their digits.  What the engine cannot hold
-- exactly fails with ORA-01426 instead of being rounded.
create table kept (id number(2), l long, r raw(4), lr long raw, n number, n20 number(20), f float);
-- LONG keeps text that reads as a number
insert into kept (id, l) values (1, '00123');
insert into kept (id, l) values (2, '1e5');
insert into kept (id, l) values (3, '1234567890123456789012345678901');
select id, l from kept where l is not null order by id;
-- RAW and LONG RAW read text as hexadecimal (414243 is ABC)
insert into kept (id, r, lr) values (4, '414243', '44454647');
insert into kept (id, lr) values (5, 'xyz');
select id, r, lr from kept where id = 4;
-- numbers exactly, or ORA-01426
insert into kept (id, n20, f) values (6, 123456789012345678, 123456789012345678);
insert into kept (id, n20) values (7, 12345678901234567890);
insert into kept (id, n) values (8, 1e400);
insert into kept (id, n) values (9, '0.1234567890123456');
insert into kept (id, n) values (10, 0.1 + 0.2);
select id, n20, f, n from kept where id between 6 and 10 order by id;
select cast(1.5 as number(5,0)) rounded from dual;
select 1.7976931348623157e308 from dual;
select 1e300 * 1e300 from dual;
