-- NULL values of every kind print as empty cells; '' is NULL, as in Oracle.
create table people (id number(3), name varchar2(10), code char(3), born date, score number(5,1));
insert into people values (1, 'ann', 'a', '1990-05-17 00:00:00', 12.5);
insert into people values (2, null, null, null, null);
insert into people (id) values (3);
insert into people values (4, '', 'xyz', '2000-01-01 12:30:00', -0.5);
select * from people order by id;
select name, code, born, score, id from people order by id;
select count(*), count(name), count(code), count(score) from people;
select id from people where name is null order by id;
select name from people where id = 2;
