-- kxsql: -n GOLDEN
-- COMMIT and ROLLBACK (any case, optional WORK) end the transaction of a
-- named connection; DDL commits the work before it.
create table ledger (id number(3), note varchar2(20));
insert into ledger values (1, 'kept');
commit;
insert into ledger values (2, 'undone');
select count(*) from ledger;
rollback;
select id, note from ledger order by id;
insert into ledger values (3, 'kept too');
COMMIT WORK;
insert into ledger values (4, 'undone too');
Rollback Work;
select id, note from ledger order by id;
insert into ledger values (5, 'kept by ddl');
create table other (x number);
rollback;
select id, note from ledger order by id;
