-- kxsql: -a 100
-- Results larger than one array of 100 rows: 250 rows arrive as 100, 100
-- and a last 50 that come with the end of data; 200 rows end on an empty
-- batch.  Labels of 0 to 4 characters (the empty one is NULL) fill the
-- column to its full width in every fifth row.
create table digits (n number(1) not null, s varchar2(4));
insert into digits values (0, null);
insert into digits values (1, 'a');
insert into digits values (2, 'ab');
insert into digits values (3, 'abc');
insert into digits values (4, 'abcd');
insert into digits values (5, 'wxyz');
insert into digits values (6, 'xyz');
insert into digits values (7, 'yz');
insert into digits values (8, 'z');
insert into digits values (9, '');
create table numbers (n number(3) not null primary key, label varchar2(4));
insert into numbers select h.n * 100 + t.n * 10 + u.n, u.s from digits h, digits t, digits u where h.n * 100 + t.n * 10 + u.n < 250;
select n, label from numbers order by n;
select n from numbers where n < 200 order by n desc;
select count(*) from numbers where n >= 100;
